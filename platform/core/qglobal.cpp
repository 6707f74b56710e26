/*
 * Formats printf-style diagnostics and passes them to one process-wide handler, or to stderr while
 * none is installed. The public functions differ in the message type they pass on, and qFatal()
 * also ends the process.
 */
#include "qglobal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

QtMsgHandler g_handler = nullptr;

void defaultHandler(QtMsgType, const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

void emitMessage(QtMsgType type, const char* format, va_list args)
{
    // Longer messages are cut: a diagnostic line is not the place for unbounded text.
    char buf[8192];
    // vsnprintf() counts the terminating NUL in the size, so at most 8191 characters reach the
    // handler.
    std::vsnprintf(buf, sizeof buf, format, args);
    (g_handler ? g_handler : defaultHandler)(type, buf);
}

} // namespace

QtMsgHandler qInstallMsgHandler(QtMsgHandler handler)
{
    QtMsgHandler old = g_handler;
    g_handler = handler;
    return old;
}

void qDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emitMessage(QtDebugMsg, format, args);
    va_end(args);
}

void qWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emitMessage(QtWarningMsg, format, args);
    va_end(args);
}

void qFatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emitMessage(QtFatalMsg, format, args);
    va_end(args);
    // Reached whenever the handler returns, which keeps the [[noreturn]] promise.
    std::abort();
}
