/*
 * Reads and writes text over a device or a QString. Reading goes through getChar(), which hands
 * out pushed-back units first, then the string's text or characters decoded from device bytes;
 * readLine(), read(), skipWhiteSpace() and readWord() are loops over it. Insertions are turned
 * into a QString and end in writeText(), which appends to the string or encodes for the device.
 * Two stacks hold what was read too far, so atEnd() and setDevice() must take them into account.
 */
#include "qtextstream.h"

#include "qbuffer.h"
#include "qiodevice.h"
#include "qutf8_p.h"

#include <vector>

QTextStream::QTextStream() = default;

QTextStream::QTextStream(QIODevice* device)
    : m_device(device)
{
}

// The mode is not stored; it only decides whether the existing text survives, so IO_ReadWrite
// without IO_Truncate keeps it.
QTextStream::QTextStream(QString* string, int mode)
    : m_string(string)
{
    Q_ASSERT(string);
    // Writing alone replaces the text, as it replaces a file's content.
    if ((mode & IO_Truncate) || ((mode & IO_ReadWrite) == IO_WriteOnly && !(mode & IO_Append)))
        m_string->truncate(0);
}

QTextStream::QTextStream(QByteArray& array, int mode)
    : m_ownBuffer(new QBuffer(array))
{
    m_ownBuffer->open(mode);
    m_device = m_ownBuffer;
}

QTextStream::~QTextStream()
{
    delete m_ownBuffer;
}

void QTextStream::setDevice(QIODevice* device)
{
    m_device = device;
    // Setting the stream's own buffer again must not delete it; another device, or null, ends its
    // use.
    if (m_ownBuffer && device != m_ownBuffer) {
        delete m_ownBuffer;
        m_ownBuffer = nullptr;
    }
    m_string = nullptr;
    m_stringPos = 0;
    // Read-ahead from the old source would otherwise be delivered before the new source's text.
    m_byteLookahead.clear();
    m_charLookahead.clear();
}

bool QTextStream::atEnd() const
{
    // A device can be exhausted while read-ahead is still waiting, so the stacks are asked before
    // the source.
    if (!m_charLookahead.empty() || !m_byteLookahead.empty())
        return false;
    if (m_string)
        return m_stringPos >= m_string->length();
    return !m_device || m_device->atEnd();
}

int QTextStream::readByte()
{
    if (!m_byteLookahead.empty()) {
        const uchar b = uchar(m_byteLookahead.back());
        m_byteLookahead.pop_back();
        return b;
    }
    return m_device ? m_device->getch() : -1;
}

void QTextStream::unreadByte(uchar b)
{
    m_byteLookahead.push_back(char(b));
}

void QTextStream::ungetChar(ushort c)
{
    m_charLookahead.push_back(char16_t(c));
}

int QTextStream::getChar()
{
    if (!m_charLookahead.empty()) {
        const ushort c = m_charLookahead.back();
        m_charLookahead.pop_back();
        return c;
    }
    if (m_string)
        return m_stringPos < m_string->length() ? m_string->at(m_stringPos++).unicode() : -1;
    const int b0 = readByte();
    // The end marker -1 is also below 0x80 and passes through here unchanged.
    if (b0 < 0x80 || m_encoding == Latin1)
        return b0;
    uchar seq[4] = { uchar(b0), 0, 0, 0 };
    size_t n = 1;
    uint cp = 0;
    int r;
    // decodeOne() asks for more bytes with -1. It settles a sequence by its fourth byte at the
    // latest, so seq cannot overflow.
    while ((r = QUtf8::decodeOne(seq, n, &cp)) < 0) {
        const int b = readByte();
        if (b < 0) {
            r = 0; // the data ended inside a sequence
            break;
        }
        seq[n++] = uchar(b);
    }
    // For the bytes E2 82 41 the third one breaks the sequence: 41 and then 82 are pushed back,
    // last byte first because the lookahead is a stack, and E2 is returned. The next calls give
    // 82, invalid as a first byte, and then 41.
    if (r == 0) {
        // Not UTF-8: the first byte stands for itself as Latin-1, the rest is read again.
        for (size_t i = n; i > 1; --i)
            unreadByte(seq[i - 1]);
        return b0;
    }
    // Beyond the BMP the high surrogate is returned now and the low one waits for the next call:
    // U+1F600 gives D83D, then DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        ungetChar(ushort(0xdc00 | (cp & 0x3ff)));
        return 0xd800 | (cp >> 10);
    }
    return int(cp);
}

QString QTextStream::readLine()
{
    if (atEnd())
        return QString();
    std::vector<QChar> line;
    int c;
    // The LF is consumed but not stored; a last line without one ends at -1 and is still returned.
    while ((c = getChar()) >= 0 && c != '\n')
        line.push_back(QChar(ushort(c)));
    QString s(line.data(), uint(line.size()));
    return s.isNull() ? QString::fromLatin1("") : s;
}

QString QTextStream::read()
{
    if (atEnd())
        return QString();
    std::vector<QChar> text;
    int c;
    while ((c = getChar()) >= 0)
        text.push_back(QChar(ushort(c)));
    QString s(text.data(), uint(text.size()));
    return s.isNull() ? QString::fromLatin1("") : s;
}

void QTextStream::skipWhiteSpace()
{
    int c;
    while ((c = getChar()) >= 0) {
        if (!QChar(ushort(c)).isSpace()) {
            ungetChar(ushort(c));
            return;
        }
    }
}

QString QTextStream::readWord()
{
    skipWhiteSpace();
    std::vector<QChar> word;
    int c;
    // The separator goes back, so after reading 12 from "12\n" a readLine() still finds the LF and
    // returns an empty line.
    while ((c = getChar()) >= 0) {
        if (QChar(ushort(c)).isSpace()) {
            ungetChar(ushort(c));
            break;
        }
        word.push_back(QChar(ushort(c)));
    }
    return word.empty() ? QString() : QString(word.data(), uint(word.size()));
}

void QTextStream::writeText(const QString& s)
{
    // Text is appended whatever the read position, and the encoding plays no part.
    if (m_string) {
        *m_string += s;
        return;
    }
    if (!m_device || s.isEmpty())
        return;
    if (m_encoding == Latin1) {
        m_device->writeBlock(s.latin1(), s.length());
    } else {
        const std::string bytes = QUtf8::encode(s.unicode(), s.length());
        m_device->writeBlock(bytes.data(), uint(bytes.size()));
    }
}

void QTextStream::flushDevice()
{
    if (m_device)
        m_device->flush();
}

QTextStream& QTextStream::operator<<(QChar c) { writeText(QString(c)); return *this; }
QTextStream& QTextStream::operator<<(char c) { writeText(QString(QChar(c))); return *this; }
QTextStream& QTextStream::operator<<(long i) { writeText(QString::number(i, m_base)); return *this; }
QTextStream& QTextStream::operator<<(ulong i) { writeText(QString::number(i, m_base)); return *this; }
QTextStream& QTextStream::operator<<(double f) { writeText(QString::number(f)); return *this; }
QTextStream& QTextStream::operator<<(const char* s) { writeText(QString(s)); return *this; }
QTextStream& QTextStream::operator<<(const QString& s) { writeText(s); return *this; }
QTextStream& QTextStream::operator<<(const QCString& s) { writeText(QString(s)); return *this; }

QTextStream& QTextStream::operator>>(QChar& c)
{
    skipWhiteSpace();
    const int ch = getChar();
    c = ch < 0 ? QChar::null : QChar(ushort(ch));
    return *this;
}

QTextStream& QTextStream::operator>>(char& c)
{
    QChar q;
    *this >> q;
    c = q.latin1();
    return *this;
}

QTextStream& QTextStream::operator>>(int& i) { i = readWord().toInt(0, m_base); return *this; }
QTextStream& QTextStream::operator>>(uint& i) { i = readWord().toUInt(0, m_base); return *this; }
QTextStream& QTextStream::operator>>(long& i) { i = readWord().toLong(0, m_base); return *this; }
QTextStream& QTextStream::operator>>(ulong& i) { i = readWord().toULong(0, m_base); return *this; }
QTextStream& QTextStream::operator>>(double& f) { f = readWord().toDouble(); return *this; }
QTextStream& QTextStream::operator>>(QString& s) { s = readWord(); return *this; }
QTextStream& QTextStream::operator>>(QCString& s) { s = readWord().latin1(); return *this; }

QTextStream& endl(QTextStream& s)
{
    s << '\n';
    s.flushDevice();
    return s;
}

QTextStream& flush(QTextStream& s)
{
    s.flushDevice();
    return s;
}

// The base stays on the stream and applies to later integer reads and writes until another is set.
QTextStream& bin(QTextStream& s) { s.setBase(2); return s; }
QTextStream& oct(QTextStream& s) { s.setBase(8); return s; }
QTextStream& dec(QTextStream& s) { s.setBase(10); return s; }
QTextStream& hex(QTextStream& s) { s.setBase(16); return s; }

QTextStream& ws(QTextStream& s)
{
    s.skipWhiteSpace();
    return s;
}
