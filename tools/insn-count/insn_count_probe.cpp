// Checks the counter from inside a guest: a loop of a known number of instructions is counted
// exactly, regions nest, and without a counter every end() is empty.
//
//   insn-count-probe          under qemu-arm with the plug-in: exit 0 when the counts are right
//   insn-count-probe absent   anywhere without it: exit 0 when nothing answers

#include "insncount.h"

#include <cstdio>
#include <cstring>

namespace {

// Two instructions per turn (subtract, branch), whatever the compiler does around it.
void spin(unsigned turns)
{
#if defined(__arm__)
    asm volatile("1: subs %0, %0, #1\n\tbne 1b" : "+r"(turns) : : "cc");
#elif defined(__x86_64__)
    asm volatile("1: subl $1, %0\n\tjnz 1b" : "+r"(turns) : : "cc");
#else
    (void)turns;
#endif
}

std::optional<uint64_t> counted(unsigned turns)
{
    InsnCount::begin(3);
    spin(turns);
    return InsnCount::end(3);
}

int failed(const char* what)
{
    std::fprintf(stderr, "insn-count-probe: %s\n", what);
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "absent") == 0) {
        InsnCount::begin();
        spin(1000);
        return InsnCount::end() ? failed("a count came back without a counter") : 0;
    }
    const auto small = counted(1000), large = counted(3000);
    if (!small || !large)
        return failed("no count came back: is the plug-in loaded (qemu-arm -plugin ...)?");
    std::printf("1000 turns: %llu instructions, 3000 turns: %llu\n", (unsigned long long)*small,
                (unsigned long long)*large);
    // The markers' own instructions are the same both times, so the difference is the loop's.
    if (*large - *small != 4000)
        return failed("2000 more turns did not count 4000 more instructions");

    InsnCount::begin(0);
    const auto inner = counted(500);
    const auto outer = InsnCount::end(0);
    if (!inner || !outer || *outer <= *inner)
        return failed("an enclosing region counted no more than the region inside it");
    // A region that was never begun counts from the start of the program: more than the loop.
    const auto unbegun = InsnCount::end(InsnCount::MaxRegions - 1);
    if (!unbegun || *unbegun < *large)
        return failed("a region never begun counted less than the work before it");
    // An out-of-range region or another magic is not a marker: nothing is written.
    int fds[2];
    if (pipe2(fds, O_NONBLOCK) != 0)
        return failed("no pipe");
    syscall(InsnCount::MarkSyscall, InsnCount::MarkMagic, InsnCount::PhaseEnd, long(InsnCount::MaxRegions), long(fds[1]));
    syscall(InsnCount::MarkSyscall, InsnCount::MarkMagic + 1, InsnCount::PhaseEnd, 0L, long(fds[1]));
    uint64_t stray = 0;
    if (read(fds[0], &stray, sizeof stray) > 0)
        return failed("a call that is no marker was answered");
    return 0;
}
