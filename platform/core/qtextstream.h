#ifndef QTEXTSTREAM_H
#define QTEXTSTREAM_H

#include "qcstring.h"
#include "qglobal.h"
#include "qpodvector.h"
#include "qstring.h"

class QIODevice;
class QBuffer;

// Text over a device or a string. On a device, text is read as UTF-8 with every invalid
// byte taken as a Latin-1 character (so nothing is lost), and written as UTF-8; the Latin1
// encoding reads and writes single bytes instead. Line ends are LF; a device opened with
// IO_Translate has already dropped the CR of a CRLF.
//
// The stream reads ahead by at most three bytes (to finish a UTF-8 sequence) and keeps
// them; a caller that mixes reads on the device with reads on the stream sees them missing.
class Q_EXPORT QTextStream
{
public:
    enum Encoding { Locale, Latin1, Unicode, UnicodeNetworkOrder, UnicodeReverse, RawUnicode, UnicodeUTF8 };

    QTextStream();
    explicit QTextStream(QIODevice* device);
    // Reads from *string, or appends to it; the string must outlive the stream.
    QTextStream(QString* string, int mode);
    // Over that very array, through a buffer the stream owns, opened in mode.
    QTextStream(QByteArray& array, int mode);
    virtual ~QTextStream();
    QTextStream(const QTextStream&) = delete;
    QTextStream& operator=(const QTextStream&) = delete;

    QIODevice* device() const { return m_device; }
    void setDevice(QIODevice* device);
    void unsetDevice() { setDevice(0); }
    // Locale and UnicodeUTF8 are UTF-8 here; the UTF-16 encodings are not offered and act
    // as UTF-8.
    void setEncoding(Encoding e) { m_encoding = e; }

    bool atEnd() const;
    bool eof() const { return atEnd(); }

    // The next line without its LF; the null string at the end, an empty one for an empty
    // line.
    QString readLine();
    // All the rest; the null string when nothing is left.
    QString read();

    QTextStream& operator<<(QChar c);
    QTextStream& operator<<(char c);
    QTextStream& operator<<(short i) { return *this << long(i); }
    QTextStream& operator<<(ushort i) { return *this << ulong(i); }
    QTextStream& operator<<(int i) { return *this << long(i); }
    QTextStream& operator<<(uint i) { return *this << ulong(i); }
    QTextStream& operator<<(long i);
    QTextStream& operator<<(ulong i);
    QTextStream& operator<<(float f) { return *this << double(f); }
    QTextStream& operator<<(double f);
    QTextStream& operator<<(const char* s); // Latin-1, as QString(const char*)
    QTextStream& operator<<(const QString& s);
    QTextStream& operator<<(const QCString& s);
    QTextStream& operator<<(QTextStream& (*manip)(QTextStream&)) { return manip(*this); }

    // Words are separated by whitespace; numbers are read in the current base.
    QTextStream& operator>>(QChar& c);
    QTextStream& operator>>(char& c);
    QTextStream& operator>>(int& i);
    QTextStream& operator>>(uint& i);
    QTextStream& operator>>(long& i);
    QTextStream& operator>>(ulong& i);
    QTextStream& operator>>(double& f);
    QTextStream& operator>>(QString& s);
    QTextStream& operator>>(QCString& s);
    QTextStream& operator>>(QTextStream& (*manip)(QTextStream&)) { return manip(*this); }

    // Base for integers: 2, 8, 10 or 16.
    int base() const { return m_base; }
    void setBase(int base) { m_base = base; }
    void flushDevice();
    void skipWhiteSpace();

private:
    int getChar(); // next UTF-16 code unit, -1 at the end
    void ungetChar(ushort c);
    int readByte();
    void unreadByte(uchar b);
    QString readWord();
    void writeText(const QString& s);

    QIODevice* m_device { nullptr };
    QBuffer* m_ownBuffer { nullptr }; // the buffer over an array given to the constructor
    QString* m_string { nullptr };
    uint m_stringPos { 0 };
    Encoding m_encoding { Locale };
    int m_base { 10 };
    QPodVector<char> m_byteLookahead; // bytes taken from the device, not yet decoded (reversed)
    QPodVector<ushort> m_charLookahead; // code units decoded, not yet delivered (reversed)
};

Q_EXPORT QTextStream& endl(QTextStream& s); // writes an LF and flushes
Q_EXPORT QTextStream& flush(QTextStream& s);
Q_EXPORT QTextStream& bin(QTextStream& s);
Q_EXPORT QTextStream& oct(QTextStream& s);
Q_EXPORT QTextStream& dec(QTextStream& s);
Q_EXPORT QTextStream& hex(QTextStream& s);
Q_EXPORT QTextStream& ws(QTextStream& s); // skips whitespace

#endif
