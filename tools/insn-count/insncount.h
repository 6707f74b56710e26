// Counting a program's own instructions between two points of its code, for benchmarks and
// the emulator's per-call figures:
//
//     InsnCount::begin();
//     work();
//     std::optional<uint64_t> n = InsnCount::end();   // empty unless a counter is attached
//
// The counter is the project's qemu plug-in (tools/insn-count/), loaded into qemu-user with
// `qemu-arm -plugin .../libnubesko-insn-count.so`. The two points are marker system calls: number
// MarkSyscall with MarkMagic as its first argument, the phase second and the region third.
// The plug-in sees every guest system call before it runs: at a begin it notes its running
// count for the region; at an end it writes the instructions executed since, as 8 bytes in
// the host's order, to the descriptor named by the fourth argument, which qemu-user shares
// with the guest. The system call itself fails with ENOSYS everywhere (the number is far above
// every architecture's table), also natively, where nothing answers and end() stays empty.
//
// Regions 0..MaxRegions-1 may nest or overlap. The count covers every thread of the process
// and includes a constant few instructions of the markers themselves (measure an empty
// region to subtract it). Not for signal handlers: end() uses a pipe of its own.
#ifndef NUBESKO_INSNCOUNT_H
#define NUBESKO_INSNCOUNT_H

#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace InsnCount {

constexpr long MarkSyscall = 0xc0de;
constexpr long MarkMagic = 0x4e55424b;
constexpr long PhaseBegin = 1;
constexpr long PhaseEnd = 2;
constexpr unsigned MaxRegions = 16;

// The pipe the counts come back through, one for the process; its read end never blocks, so
// an absent counter is an empty read rather than a wait. It is opened by the first begin(), so
// that every region counts the same instructions of the markers.
inline const int* countPipe()
{
    static int fds[2] = { -1, -1 };
    if (fds[0] < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        fds[0] = fds[1] = -1;
    return fds;
}

inline void begin(unsigned region = 0)
{
    countPipe();
    syscall(MarkSyscall, MarkMagic, PhaseBegin, long(region), -1L);
}

// The instructions since begin(region), or nothing when no counter answered.
inline std::optional<uint64_t> end(unsigned region = 0)
{
    const int* fds = countPipe();
    if (fds[0] < 0)
        return std::nullopt;
    syscall(MarkSyscall, MarkMagic, PhaseEnd, long(region), long(fds[1]));
    uint64_t count = 0;
    if (read(fds[0], &count, sizeof count) != ssize_t(sizeof count))
        return std::nullopt;
    return count;
}

}

#endif
