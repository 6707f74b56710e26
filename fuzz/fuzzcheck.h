#ifndef NUBESKO_FUZZ_FUZZCHECK_H
#define NUBESKO_FUZZ_FUZZCHECK_H

#include <cstdio>
#include <cstdlib>

// An invariant of the code under test. A violation aborts, which libFuzzer reports as a crash
// with the input saved, and which fails the replay program under CTest.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

#endif
