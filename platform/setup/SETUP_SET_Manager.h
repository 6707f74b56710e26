#ifndef SETUP_SET_MANAGER_H
#define SETUP_SET_MANAGER_H

#include "qglobal.h"
#include "qstring.h"

// A store of typed settings in one INI-style text file: "[Group]" lines, "key = value" lines,
// "#" and ";" comment lines, UTF-8, LF or CRLF.
//
// The file is read by the store's first read, and read again by a later read when it has
// changed on disk since (another store saved it, a command or a hand edit rewrote it), so that
// every read sees the file as it is at that moment (reads a microsecond apart share one look
// at the disk, see settingscache_p.cpp). Reads never fail: each stores the key's
// value into its destination, or the default passed when the file, the group or the key is
// missing or the value does not parse as the form asked for. Writes only collect values, which
// reads through this store see over whatever the file holds; flush() merges them into the file
// as it is on disk at that moment, under a lock that makes concurrent saves of the file, from
// any process, follow one another. A store destroyed without flush() leaves the file alone.
//
// Forms: bool reads 1/0, true/false, yes/no, on/off in any case, and is written as
// "true"/"false", or in the pair the key already used ("yes" becomes "no"). Integers are
// decimal, signed 32-bit. Text is the value as it stands after the '=', blanks at its ends
// dropped; the texts "1" and "0" read as the integers 1 and 0.
//
// The trailing bool of the constructor, of the text read and of the text write is unused:
// it is kept for the platform's signatures, and callers pass false.
class Q_EXPORT SETUP_SET_Manager
{
public:
    SETUP_SET_Manager(const QString& path, bool);
    virtual ~SETUP_SET_Manager();

    SETUP_SET_Manager(const SETUP_SET_Manager&) = delete;
    SETUP_SET_Manager& operator=(const SETUP_SET_Manager&) = delete;

    void getSettingInfo(const QString& group, const QString& key, bool& value, bool defaultValue);
    void getSettingInfo(const QString& group, const QString& key, int& value, int defaultValue);
    // A key present with nothing after '=' reads as the empty, non-null text; a missing key
    // gives defaultValue exactly, a null default included.
    void getSettingInfo(const QString& group, const QString& key, QString& value,
                        QString defaultValue, bool);

    // Held in the store until flush(); reads through this store see them at once. A null
    // text is written as the empty value.
    void setSettingInfo(const QString& group, const QString& key, bool value);
    void setSettingInfo(const QString& group, const QString& key, int value);
    void setSettingInfo(const QString& group, const QString& key, QString value, bool);

    // Writes the values set since the last successful flush into the file, atomically; false
    // when that failed, with errorString() saying why. See the source for how.
    virtual bool flush();

    // Why the last flush() failed, or why the file could not be read when it was last read
    // (a missing file is no error); after a flush() that succeeded, a warning when the
    // new file is in place but its directory could not be flushed to disk ("saved, but ...");
    // empty otherwise.
    QString errorString() const;

private:
    struct Private;
    Private* m_d; // owned
};

#endif
