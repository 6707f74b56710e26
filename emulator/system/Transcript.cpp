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

// A warning goes to stderr behind the program's name, after whatever stdout still holds, so
// that a terminal that shows both keeps their order.
void print(FILE* out, bool isWarning, const char* format, va_list arguments)
{
    if (isWarning) {
        fflush(stdout);
        fputs("nubesko-emu: ", out);
    }
    va_list copy;
    va_copy(copy, arguments);
    vfprintf(out, format, copy);
    va_end(copy);
    fputc('\n', out);
    fflush(out);
    tell(format, arguments, isWarning);
}

} // namespace

void say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    print(stdout, false, format, arguments);
    va_end(arguments);
}

void warn(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    print(stderr, true, format, arguments);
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
