#ifndef QIODEVICE_H
#define QIODEVICE_H

#include "qcstring.h"
#include "qglobal.h"

// Device types.
#define IO_Direct 0x0100 // direct (random) access
#define IO_Sequential 0x0200 // sequential access
#define IO_Combined 0x0300
#define IO_TypeMask 0x0f00

// Handling modes.
#define IO_Raw 0x0040 // unbuffered
#define IO_Async 0x0080

// Open modes.
#define IO_ReadOnly 0x0001
#define IO_WriteOnly 0x0002
#define IO_ReadWrite 0x0003
#define IO_Append 0x0004
#define IO_Truncate 0x0008
#define IO_Translate 0x0010 // reading: a CR before an LF is dropped
#define IO_ModeMask 0x00ff

// States.
#define IO_Open 0x1000
#define IO_StateMask 0xf000

// Status codes.
#define IO_Ok 0
#define IO_ReadError 1
#define IO_WriteError 2
#define IO_FatalError 3
#define IO_ResourceError 4
#define IO_OpenError 5
#define IO_ConnectError 5
#define IO_AbortError 6
#define IO_TimeOutError 7
#define IO_UnspecifiedError 8

// A byte device with a position. Reads return the number of bytes read (0 at the end) or
// -1 on an error; a failure also sets status().
class Q_EXPORT QIODevice
{
public:
    QIODevice() = default;
    virtual ~QIODevice();
    QIODevice(const QIODevice&) = delete;
    QIODevice& operator=(const QIODevice&) = delete;

    int flags() const { return m_flags; }
    int mode() const { return m_flags & IO_ModeMask; }
    int state() const { return m_flags & IO_StateMask; }

    bool isDirectAccess() const { return (m_flags & IO_Direct) == IO_Direct; }
    bool isSequentialAccess() const { return (m_flags & IO_Sequential) == IO_Sequential; }
    bool isBuffered() const { return (m_flags & IO_Raw) == 0; }
    bool isRaw() const { return (m_flags & IO_Raw) != 0; }
    bool isTranslated() const { return (m_flags & IO_Translate) != 0; }
    bool isReadable() const { return (m_flags & IO_ReadOnly) != 0; }
    bool isWritable() const { return (m_flags & IO_WriteOnly) != 0; }
    bool isReadWrite() const { return (m_flags & IO_ReadWrite) == IO_ReadWrite; }
    bool isInactive() const { return state() == 0; }
    bool isOpen() const { return state() == IO_Open; }

    int status() const { return m_status; }
    void resetStatus() { m_status = IO_Ok; }

    virtual bool open(int mode) = 0;
    virtual void close() = 0;
    virtual void flush() = 0;

    virtual uint size() const = 0;
    virtual int at() const { return m_ioIndex; }
    virtual bool at(int pos);
    virtual bool atEnd() const;
    bool reset() { return at(0); }

    virtual int readBlock(char* data, uint maxlen) = 0;
    virtual int writeBlock(const char* data, uint len) = 0;
    int writeBlock(const QByteArray& data) { return writeBlock(data.data(), data.size()); }
    // Reads up to maxlen - 1 bytes, up to and including an LF, and NUL-terminates.
    virtual int readLine(char* data, uint maxlen);
    // Everything from the position to the end.
    virtual QByteArray readAll();

    // -1 at the end or on an error.
    virtual int getch() = 0;
    virtual int putch(int ch) = 0;
    virtual int ungetch(int ch) = 0;

protected:
    void setFlags(int f) { m_flags = f; }
    void setType(int t) { m_flags = (m_flags & ~IO_TypeMask) | (t & IO_TypeMask); }
    void setMode(int m) { m_flags = (m_flags & ~IO_ModeMask) | (m & IO_ModeMask); }
    void setState(int s) { m_flags = (m_flags & ~IO_StateMask) | (s & IO_StateMask); }
    void setStatus(int s) { m_status = s; }

    int m_ioIndex { 0 };

private:
    int m_flags { 0 };
    int m_status { IO_Ok };
};

#endif
