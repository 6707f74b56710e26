/*
 * Replaces the process's malloc family with wrappers that forward to glibc and, between start()
 * and stop(), keep a running total and a peak of usable bytes for the starting thread. Blocks pass
 * through added() once obtained and through removed() before they are given back. Under the
 * address or thread sanitizer the wrappers drop out and the counter reports false or zero.
 */
#include "system/HeapCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NUBESKO_HEAP_COUNTER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NUBESKO_HEAP_COUNTER 0
#endif
#endif
#ifndef NUBESKO_HEAP_COUNTER
#define NUBESKO_HEAP_COUNTER 1
#endif

#if NUBESKO_HEAP_COUNTER

#include <malloc.h>
#include <pthread.h>
#include <cerrno>

// glibc's allocator under its own names: the definitions below replace malloc and friends for
// the whole process and pass each call on.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// The plug-in's shell commands are separate processes; other threads are not counted.
bool g_counting = false;
pthread_t g_owner;
long long g_live = 0;
long long g_peak = 0;

// g_owner means something only after start(), so the flag is tested first.
inline bool counting()
{
    return g_counting && pthread_equal(pthread_self(), g_owner);
}

inline void added(void* p)
{
    if (p && counting()) {
        g_live += (long long)malloc_usable_size(p);
        if (g_live > g_peak)
            g_peak = g_live;
    }
}

// Must run while the block is still allocated, since its size is read from it. Freeing a block
// older than start() takes g_live below zero.
inline void removed(void* p)
{
    if (p && counting())
        g_live -= (long long)malloc_usable_size(p);
}

} // namespace

extern "C" {

void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    added(p);
    return p;
}

void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    added(p);
    return p;
}

void* realloc(void* old, size_t size)
{
    // The old block may be gone after the call, so it is subtracted first and added back on
    // failure. A null result for size 0 adds nothing back.
    removed(old);
    void* p = __libc_realloc(old, size);
    // A failed realloc keeps the old block.
    added(p ? p : (size ? old : nullptr));
    return p;
}

void free(void* p)
{
    removed(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"

bool HeapCounter::available()
{
    return true;
}

void HeapCounter::start()
{
    g_live = 0;
    g_peak = 0;
    g_owner = pthread_self();
    g_counting = true;
}

long long HeapCounter::grown()
{
    return g_live;
}

// The peak starts at 0 and only rises, so the cast never meets a negative number. g_live is left
// for grown().
size_t HeapCounter::stop()
{
    g_counting = false;
    return size_t(g_peak);
}

#else

bool HeapCounter::available()
{
    return false;
}

void HeapCounter::start() {}

size_t HeapCounter::stop()
{
    return 0;
}

long long HeapCounter::grown()
{
    return 0;
}

#endif
