#ifndef NUBESKO_EMU_WAITFILE_H
#define NUBESKO_EMU_WAITFILE_H

#include <functional>
#include <string>

// wait-file's rule for when a file another process writes is finished: a writer closed it or
// a finished file was renamed onto its name (the event a download ends with, so no settling
// time is waited for), or else it has kept its size for `settleMs`, by what was seen of it
// and by its modification time, so that a file finished before the wait began is not watched
// for the settling time again. A download writes in bursts well under the settling time apart.
class FileSettling
{
public:
    static constexpr long long kSettleMs = 250;

    explicit FileSettling(long long settleMs = kSettleMs)
        : m_settleMs(settleMs)
    {
    }

    enum class State { Missing, Settling, Finished };
    // One look at the path at `now` (ms of a monotonic clock): whether a regular file is there,
    // its size and how long its modification time says it has gone unchanged.
    State look(long long now, bool present, long long size, long long unchangedForMs);
    // A writer closed the file, or a file was renamed onto its name, since the last look.
    void writerFinished() { m_closedByWriter = true; }
    // After a Settling look: how long the file must still go unchanged.
    long long settleLeftMs() const { return m_settleLeft; }
    // The size at the last look; -1 when there was no file.
    long long size() const { return m_size; }

private:
    long long m_settleMs;
    long long m_size { -1 };
    long long m_stableSince { 0 };
    long long m_settleLeft { -1 };
    bool m_closedByWriter { false };
};

// Waits in real time, up to `timeoutMs`, until the file at `path` is finished by that rule,
// serving the event loop's descriptors (QCop) meanwhile; the virtual clock stands still.
struct WaitFileResult
{
    enum class Outcome { Finished, DidNotAppear, StillGrowing, Interrupted };
    Outcome outcome { Outcome::DidNotAppear };
    long long size { -1 };
};
// `serve` (may be empty) is called each time the wait wakes for something else than the file,
// so that the commands a shell sends meanwhile are answered at once.
WaitFileResult waitForFinishedFile(const std::string& path, long long timeoutMs, const std::function<void()>& serve);

#endif
