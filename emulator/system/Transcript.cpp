#include "system/Transcript.h"

#include <stdarg.h>
#include <stdio.h>

#include <vector>

namespace {

std::vector<TranscriptListener>& listeners()
{
    static std::vector<TranscriptListener> all;
    return all;
}

void tell(const char* format, va_list arguments, bool isWarning)
{
    if (listeners().empty())
        return;
    char small[512];
    va_list copy;
    va_copy(copy, arguments);
    const int length = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    std::string line;
    if (size_t(length) < sizeof small) {
        line.assign(small, size_t(length));
    } else {
        line.resize(size_t(length) + 1);
        vsnprintf(&line[0], line.size(), format, arguments);
        line.resize(size_t(length));
    }
    for (const TranscriptListener& listener : listeners())
        listener(line, isWarning);
}

} // namespace

void say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stdout, format, arguments);
    va_end(arguments);
    fputc('\n', stdout);
    fflush(stdout);
    va_start(arguments, format);
    tell(format, arguments, false);
    va_end(arguments);
}

void warn(const char* format, ...)
{
    fflush(stdout);
    fputs("nubesko-emu: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
    fflush(stderr);
    va_start(arguments, format);
    tell(format, arguments, true);
    va_end(arguments);
}

void addTranscriptListener(TranscriptListener listener)
{
    listeners().push_back(std::move(listener));
}

void clearTranscriptListeners()
{
    listeners().clear();
}
