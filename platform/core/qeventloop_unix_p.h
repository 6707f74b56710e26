#ifndef QEVENTLOOP_UNIX_P_H
#define QEVENTLOOP_UNIX_P_H

#include "qglobal.h"

#include <vector>

// What the event loop needs of the operating system, and nothing else: a clock that never
// jumps, and one wait over the watched descriptors with a timeout. Posted events, timers, the
// loop's own clock and its levels live in qeventloop.cpp and make no system call of their
// own, so a port to another system replaces this pair only. The emulator and the blocking QCop
// calls wait and tell time with the same two.
class Q_EXPORT QEventLoopUnix
{
public:
    enum Interest { Readable, Writable, Urgent };
    enum Readiness {
        NotReady,
        Ready,    // the interest, or an end of file or error that its reader must see
        Invalid   // not an open descriptor
    };
    struct Watch {
        int fd;
        Interest interest;
        Readiness readiness { NotReady };
    };

    // Milliseconds since an arbitrary start; never goes back, whatever the time of day does.
    static long long monotonicMs();

    // Waits until a watch is ready, `timeoutMs` has passed (-1 waits without end, 0 only
    // looks) or a signal arrived, sets every watch's readiness and returns the number that
    // are not NotReady. With no watches it sleeps for the timeout. When the system cannot
    // watch these descriptors at all (more than the process may have, no memory) it warns
    // once, sleeps at most 10 ms in place of the wait, so that a loop calling it does not
    // spin, and returns 0.
    int wait(std::vector<Watch>& watches, int timeoutMs);

private:
    bool m_failureWarned { false };
};

#endif
