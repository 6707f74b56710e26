/*
 * Waits on descriptors by turning each Watch into a pollfd at the same index, calling poll() once
 * and copying the results back by that index. wait() clears every readiness first, so an early
 * return of 0 agrees with watches that all say NotReady. Only the flag for the one-time warning
 * lasts from call to call.
 */
#include "qeventloop_unix_p.h"

#include "qglobal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <time.h>

long long QEventLoopUnix::monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Both parts are cut to whole milliseconds: 2 s and 345678901 ns give 2345.
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int QEventLoopUnix::wait(std::vector<Watch>& watches, int timeoutMs)
{
    for (Watch& watch : watches)
        watch.readiness = NotReady;
    if (watches.empty()) {
        if (timeoutMs > 0)
            ::poll(nullptr, 0, timeoutMs);
        return 0;
    }
    std::vector<pollfd> fds;
    fds.reserve(watches.size());
    for (const Watch& watch : watches) {
        const short events = watch.interest == Writable ? POLLOUT : watch.interest == Urgent ? POLLPRI : POLLIN;
        fds.push_back(pollfd { watch.fd, events, 0 });
    }
    const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
    if (ready < 0 && errno != EINTR) {
        // EINVAL (more descriptors than the process may have) or ENOMEM fails every call
        // alike: waiting on nothing would make the caller spin.
        if (!m_failureWarned) {
            qWarning("QEventLoop: cannot watch %d descriptors (%s); polling them at intervals",
                     int(fds.size()), strerror(errno));
            m_failureWarned = true;
        }
        // A timeout of -1 or 500 sleeps 10 ms here, 4 sleeps 4 ms, and 0 returns at once.
        if (timeoutMs != 0)
            ::poll(nullptr, 0, timeoutMs < 0 ? 10 : std::min(timeoutMs, 10));
        return 0;
    }
    if (ready <= 0)
        return 0;   // EINTR and timeouts alike: the caller looks again
    int count = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        const short revents = fds[i].revents;
        if (revents & POLLNVAL) {
            watches[i].readiness = Invalid;
            // poll() reports POLLHUP and POLLERR even when they were not asked for, so a Writable
            // watch can become Ready through an error alone.
            ++count;
        } else if (revents & (fds[i].events | POLLHUP | POLLERR)) {
            watches[i].readiness = Ready;
            ++count;
        }
    }
    return count;
}
