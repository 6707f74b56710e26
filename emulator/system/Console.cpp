/*
 * Prints one printf-style line to stdout, or to stderr behind a prefix, and flushes it at once.
 */
#include "system/Console.h"

#include <stdarg.h>
#include <stdio.h>

void say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stdout, format, arguments);
    va_end(arguments);
    fputc('\n', stdout);
    fflush(stdout);
}

void warn(const char* format, ...)
{
    // Keeps earlier output ahead of the warning where both streams share a terminal.
    fflush(stdout);
    fputs("nubesko-emu: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
    fflush(stderr);
}
