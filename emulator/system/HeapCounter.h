#ifndef NUBESKO_EMU_HEAPCOUNTER_H
#define NUBESKO_EMU_HEAPCOUNTER_H

#include <cstddef>

// Counts the heap that the program holds while a measurement is open: every malloc, calloc,
// realloc, aligned allocation and free of the process goes through the counter (the C++
// operators and the plug-in library included, since they end in malloc), sized by what the
// allocator really handed out. Only the thread that started the measurement is counted (a
// window's other threads allocate on their own). Outside a measurement the counter only
// forwards. Linked into every program of the emulator's system room that allocates, since its
// malloc is the first a link meets; the benchmarks and the emulator's budget measure with it.
//
// Not available under the sanitizers, whose own allocator must not be replaced: available()
// is then false, the peaks are zero and what shows a figure says kNotCounted instead: a zero
// there would read as a measurement.
class HeapCounter
{
public:
    static constexpr const char* kNotCounted = "heap not counted in a sanitizer build";
    static bool available();
    // Starts counting from the heap's current size.
    static void start();
    // Stops counting; the largest growth over the start, in bytes, since start().
    static size_t stop();
    // While counting: the heap's growth since start(), in bytes (negative when more was
    // freed than taken); after stop(), the growth when it stopped.
    static long long grown();
};

#endif
