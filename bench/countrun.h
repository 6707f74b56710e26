#ifndef NUBESKO_BENCH_COUNTRUN_H
#define NUBESKO_BENCH_COUNTRUN_H

// Counting the instructions of one run of a piece of work, for nubesko-bench --count and the
// peers' program alike. Under qemu-arm with the project's counter (scripts/armel-run --count)
// the count comes back at once; under callgrind (x86) each run becomes a dump named after the
// work, with the counts zeroed before it, which bench/insn-table reads; elsewhere there is no
// count. The work runs a few times first, so that caches, the heap and lazily made state are
// as in a steady stream of calls, and is counted three times, the least kept.

#include <insncount.h>

#if defined(__x86_64__) && __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define NUBESKO_HAVE_CALLGRIND 1
#endif

#include <cstdint>
#include <optional>
#include <string>

enum class CountSource { Counter, Callgrind, None };

inline CountSource countSource()
{
#ifdef NUBESKO_HAVE_CALLGRIND
    if (RUNNING_ON_VALGRIND)
        return CountSource::Callgrind;
#endif
    // A counter answers an empty region.
    InsnCount::begin(0);
    return InsnCount::end(0) ? CountSource::Counter : CountSource::None;
}

constexpr int kCountWarmUps = 3;
constexpr int kCountedRuns = 3;

// Runs `work` (a callable returning false on failure) kCountWarmUps + kCountedRuns times.
// Returns false when a run failed; `*count` is the least count, empty without a counter.
template<class Work>
bool countRuns(const std::string& name, Work&& work, std::optional<uint64_t>* count)
{
    count->reset();
    for (int i = 0; i < kCountWarmUps; ++i)
        if (!work())
            return false;
    const CountSource source = countSource();
    for (int i = 0; i < kCountedRuns; ++i) {
        bool ok = true;
        switch (source) {
        case CountSource::Counter: {
            InsnCount::begin(0);
            ok = work();
            const std::optional<uint64_t> n = InsnCount::end(0);
            if (n && (!*count || *n < **count))
                *count = n;
            break;
        }
        case CountSource::Callgrind:
#ifdef NUBESKO_HAVE_CALLGRIND
            CALLGRIND_ZERO_STATS;
            ok = work();
            CALLGRIND_DUMP_STATS_AT(name.c_str());
#endif
            break;
        case CountSource::None:
            ok = work();
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

#endif
