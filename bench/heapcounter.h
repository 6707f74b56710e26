#ifndef NUBESKO_BENCH_HEAPCOUNTER_H
#define NUBESKO_BENCH_HEAPCOUNTER_H

#include <cstddef>

// Counts the heap that the program holds while a measurement is open: every malloc, calloc,
// realloc, aligned allocation and free of the process goes through the counter (the C++
// operators and the plug-in library included, since they end in malloc), sized by what the
// allocator really handed out. Outside a measurement the counter only forwards.
//
// Not available under the sanitizers, whose own allocator must not be replaced: available()
// is then false and the peaks are zero.
class HeapCounter
{
public:
    static bool available();
    // Starts counting from the heap's current size.
    static void start();
    // Stops counting; the largest growth over the start, in bytes, since start().
    static size_t stop();
};

#endif
