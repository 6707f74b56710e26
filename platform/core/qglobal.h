#ifndef QGLOBAL_H
#define QGLOBAL_H

// Basic types, export macro and diagnostics shared by every platform header.

#include <cstddef>
#include <cstdint>

#define Q_EXPORT __attribute__((visibility("default")))

typedef unsigned char uchar;
typedef unsigned short ushort;
typedef unsigned int uint;
typedef unsigned long ulong;

typedef signed char Q_INT8;
typedef unsigned char Q_UINT8;
typedef short Q_INT16;
typedef unsigned short Q_UINT16;
typedef int Q_INT32;
typedef unsigned int Q_UINT32;
typedef long long Q_INT64;
typedef unsigned long long Q_UINT64;
typedef long Q_LONG;
typedef unsigned long Q_ULONG;

#ifndef TRUE
#define TRUE true
#endif
#ifndef FALSE
#define FALSE false
#endif

#define QMAX(a, b) ((b) < (a) ? (a) : (b))
#define QMIN(a, b) ((a) < (b) ? (a) : (b))
#define QABS(a) ((a) >= 0 ? (a) : -(a))

#define Q_UNUSED(x) (void)(x)

enum QtMsgType { QtDebugMsg, QtWarningMsg, QtFatalMsg };

// A handler receives one message without its line end. Installing returns the previous
// handler; 0 restores the default, which writes the message and a newline to stderr.
typedef void (*QtMsgHandler)(QtMsgType, const char*);
Q_EXPORT QtMsgHandler qInstallMsgHandler(QtMsgHandler handler);

Q_EXPORT void qDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
Q_EXPORT void qWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reports through the handler, then aborts: there is no recovering from a fatal error.
[[noreturn]] Q_EXPORT void qFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Programmer errors only. Compiled out with NDEBUG, like assert().
#ifdef NDEBUG
#define Q_ASSERT(cond) ((void)0)
#else
#define Q_ASSERT(cond) \
    ((cond) ? (void)0 : qFatal("ASSERT: \"%s\" in %s (%d)", #cond, __FILE__, __LINE__))
#endif
#define Q_CHECK_PTR(p) Q_ASSERT((p) != 0)

#endif
