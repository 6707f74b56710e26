#include "commands/WaitFile.h"

#include "framework/DescriptorWatch.h"
#include "system/FileWatch.h"
#include "system/Interrupt.h"

#include <qeventloop.h>
#include <qeventloop_unix_p.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <memory>

namespace {

// The file is looked at this often when its directory cannot be watched; when it can, only
// the watch's events (or the settling time, or the deadline) wake the wait.
constexpr long long kPollMs = 10;

// How long the file has surely gone unchanged, by its modification time on the real clock; 0
// when that time lies ahead (another clock set it). A file system that keeps whole seconds
// only may show a change made just now as up to a second old, so such a time counts a second
// less.
long long unchangedForMs(const struct stat& info)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    long long ms = (now.tv_sec - info.st_mtim.tv_sec) * 1000LL + (now.tv_nsec - info.st_mtim.tv_nsec) / 1000000;
    if (info.st_mtim.tv_nsec == 0)
        ms -= 1000;
    return ms > 0 ? ms : 0;
}

} // namespace

FileSettling::State FileSettling::look(long long now, bool present, long long size, long long unchangedForMs)
{
    if (!present) {
        m_size = -1;
        m_settleLeft = -1;
        // What finished a file that has gone since says nothing about the next one.
        m_closedByWriter = false;
        return State::Missing;
    }
    if (size != m_size) {
        m_size = size;
        m_stableSince = now;
    }
    m_settleLeft = std::min(m_settleMs - (now - m_stableSince), m_settleMs - unchangedForMs);
    if (m_closedByWriter || m_settleLeft <= 0)
        return State::Finished;
    return State::Settling;
}

WaitFileResult waitForFinishedFile(const std::string& path, long long timeoutMs, const std::function<void()>& serve)
{
    QEventLoop* loop = QEventLoop::instance();
    // The loop wakes for the directory's changes as for QCop: one poll() waits for both.
    FileWatch watch(path);
    std::unique_ptr<DescriptorWatch> woken;
    if (watch.descriptor() >= 0)
        woken.reset(new DescriptorWatch(watch.descriptor(), nullptr));
    FileSettling settling;
    const long long start = QEventLoopUnix::monotonicMs();
    for (;;) {
        const long long now = QEventLoopUnix::monotonicMs();
        struct stat info;
        const bool present = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        const FileSettling::State state =
            settling.look(now, present, present ? info.st_size : -1, present ? unchangedForMs(info) : 0);
        if (state == FileSettling::State::Finished)
            return { WaitFileResult::Outcome::Finished, settling.size() };
        if (interruptRequested())
            return { WaitFileResult::Outcome::Interrupted, settling.size() };
        if (now - start > timeoutMs) {
            return { state == FileSettling::State::Missing ? WaitFileResult::Outcome::DidNotAppear
                                                           : WaitFileResult::Outcome::StillGrowing,
                     settling.size() };
        }
        // Until the deadline, or until the file has kept its size long enough.
        long long wait = start + timeoutMs + 1 - now;
        if (state == FileSettling::State::Settling)
            wait = std::min(wait, settling.settleLeftMs());
        if (watch.descriptor() < 0)
            wait = std::min(wait, kPollMs);
        // QCop keeps being served (the download commands may use it); the virtual clock
        // stands still, so no timer fires meanwhile.
        loop->processEvents(int(std::max(0LL, wait)));
        if (watch.drain() == FileWatch::Finished::Yes)
            settling.writerFinished();
        if (serve)
            serve();
    }
}
