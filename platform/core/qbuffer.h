#ifndef QBUFFER_H
#define QBUFFER_H

#include "qcstring.h"
#include "qglobal.h"
#include "qiodevice.h"

// A device over a byte array. QBuffer(QByteArray&) reads and writes that very array object,
// which must outlive the buffer; writing past the end grows it. IO_Truncate empties it on
// open, IO_Append starts at its end.
class Q_EXPORT QBuffer : public QIODevice
{
public:
    QBuffer(); // over an array of its own
    explicit QBuffer(QByteArray& array);
    ~QBuffer() override;

    QByteArray& buffer() { return *m_array; }
    const QByteArray& buffer() const { return *m_array; }
    // Fails (false) while open.
    bool setBuffer(QByteArray& array);

    bool open(int mode) override;
    void close() override;
    void flush() override {}

    uint size() const override { return m_array->size(); }
    bool at(int pos) override;
    using QIODevice::at;

    int readBlock(char* data, uint maxlen) override;
    int writeBlock(const char* data, uint len) override;
    using QIODevice::writeBlock;
    int readLine(char* data, uint maxlen) override;

    int getch() override;
    int putch(int ch) override;
    int ungetch(int ch) override;

private:
    QByteArray m_own;
    QByteArray* m_array { &m_own };
};

#endif
