#ifndef QFILE_H
#define QFILE_H

#include "qglobal.h"
#include "qiodevice.h"
#include "qpodvector.h"
#include "qstring.h"

// A file through a POSIX descriptor. Opening for writing creates the file; IO_WriteOnly
// without IO_ReadOnly or IO_Append truncates it. With IO_Translate, reading drops a CR
// that comes before an LF; writing translates nothing. Reads are buffered unless IO_Raw;
// writes go straight to the descriptor. The destructor closes the file.
class Q_EXPORT QFile : public QIODevice
{
public:
    QFile();
    explicit QFile(const QString& name);
    ~QFile() override;

    QString name() const { return m_name; }
    // Ignored (with a warning) while the file is open.
    void setName(const QString& name);

    bool exists() const;
    static bool exists(const QString& fileName);
    bool remove();
    static bool remove(const QString& fileName);
    // The file-name codec: UTF-8, with every byte that is no valid UTF-8 kept as the lone
    // surrogate U+DC00 + byte, so that encodeName(decodeName(bytes)) gives back any bytes
    // unchanged. Build file names from the environment or the file system with decodeName().
    static QCString encodeName(const QString& fileName);
    static QString decodeName(const QCString& localFileName);

    // False if the file cannot be opened (missing, no permission, a directory, ...).
    bool open(int mode) override;
    // Adopts an open descriptor, which close() then leaves open.
    bool open(int mode, int fd);
    void close() override;
    void flush() override;

    uint size() const override;
    int at() const override;
    bool at(int pos) override;
    bool atEnd() const override;

    int readBlock(char* data, uint maxlen) override;
    int writeBlock(const char* data, uint len) override;
    using QIODevice::writeBlock;
    int readLine(char* data, uint maxlen) override;
    // A line of at most maxlen bytes, decoded as UTF-8 (invalid bytes as Latin-1).
    int readLine(QString& s, uint maxlen);

    int getch() override;
    int putch(int ch) override;
    int ungetch(int ch) override;

    // The descriptor, -1 when closed.
    int handle() const { return m_fd; }

private:
    int rawGetch(); // one byte, untranslated
    bool fill(); // reads more into the buffer; false at the end or on an error
    // Makes `fd`, already looked at, the open file.
    void adopt(int mode, int fd, bool regular);
    bool dropReadBuffer(); // seeks the descriptor back to the logical position

    QString m_name;
    int m_fd { -1 };
    bool m_ownsFd { true };
    // Bytes read from the descriptor but not yet delivered: m_buffer[m_bufPos, m_bufEnd).
    QPodVector<char> m_buffer;
    size_t m_bufPos { 0 };
    size_t m_bufEnd { 0 };
};

#endif
