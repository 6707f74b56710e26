#include "system/Transcript.h"

#include <stdarg.h>
#include <stdio.h>

#include <vector>

namespace {

FILE* g_out = nullptr;
FILE* g_err = nullptr;
std::function<void()> g_beforeLine;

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
    if (g_beforeLine)
        g_beforeLine();
    if (isWarning) {
        fflush(g_out ? g_out : stdout);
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
    print(g_out ? g_out : stdout, false, format, arguments);
    va_end(arguments);
}

void warn(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    print(g_err ? g_err : stderr, true, format, arguments);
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

void setTranscriptStreams(FILE* out, FILE* err, std::function<void()> beforeLine)
{
    g_beforeLine = std::move(beforeLine);
    if (g_out)
        fclose(g_out);
    if (g_err)
        fclose(g_err);
    g_out = out;
    g_err = err;
}
