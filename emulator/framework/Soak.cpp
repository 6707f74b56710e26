#include "framework/Soak.h"

#include "framework/CallBudget.h"
#include "framework/PluginShell.h"
#include "system/Transcript.h"

#include <qeventloop.h>
#include <qeventloop_unix_p.h>

#include <dirent.h>
#include <ftw.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

constexpr long long kDayMs = 24LL * 3600 * 1000;
// How long, in real time, the day's background jobs get to end before the census.
constexpr long long kSettleMs = 2000;

int g_files = 0;

int countFile(const char*, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_F || type == FTW_SL)
        ++g_files;
    return 0;
}

// Regular files and links below `dir`, not following links; an unreadable part counts as
// empty.
int filesUnder(const std::string& dir)
{
    g_files = 0;
    nftw(dir.c_str(), countFile, 16, FTW_PHYS);
    return g_files;
}

// The entries directly in `dir`. /tmp is counted so, not walked: what a plug-in leaves there
// (a temporary, a download's part) is an entry of its own, while a tree that a run's /tmp
// shows from outside (a checkout bound back at its path) would make the walk slow, noisy
// and a weight on the heap it is meant to watch.
int entriesIn(const std::string& dir)
{
    DIR* stream = opendir(dir.c_str());
    if (!stream)
        return 0;
    int entries = 0;
    while (const dirent* entry = readdir(stream))
        entries += strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
    closedir(stream);
    return entries;
}

long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
}

struct Figure
{
    const char* name;
    bool bytes;
    long long (*of)(const Soak::Day&);
};

const Figure kFigures[] = {
    { "the heap", true, [](const Soak::Day& d) { return d.heap; } },
    { "the open descriptors", false, [](const Soak::Day& d) { return (long long)d.descriptors; } },
    { "the children still running", false, [](const Soak::Day& d) { return (long long)d.children; } },
    { "the files under the home", false, [](const Soak::Day& d) { return (long long)d.homeFiles; } },
    { "the entries in /tmp", false, [](const Soak::Day& d) { return (long long)d.tmpFiles; } },
    { "the status file", true, [](const Soak::Day& d) { return d.statusBytes; } },
};

std::string figureText(const Figure& figure, long long value)
{
    return figure.bytes ? sizeText(value) + (value < 1024 ? " bytes" : "") : std::to_string(value);
}

} // namespace

std::vector<std::string> Soak::growing(const std::vector<Day>& days)
{
    std::vector<std::string> grown;
    if (days.size() < 3)
        return grown;
    for (const Figure& figure : kFigures) {
        size_t rises = 0;
        for (size_t i = 1; i < days.size(); ++i)
            rises += figure.of(days[i]) > figure.of(days[i - 1]);
        const long long first = figure.of(days.front());
        const long long last = figure.of(days.back());
        // The heap moves by a few bytes a day with the emulator's own bookkeeping: a leak
        // of the plug-in's is more than a kilobyte a day.
        const long long floor = figure.bytes ? 1024LL * (long long)(days.size() - 1) : 0;
        if (last - first > floor && rises * 4 >= (days.size() - 1) * 3)
            grown.push_back(std::string(figure.name) + " (" + figureText(figure, first) + " after day 1, "
                            + figureText(figure, last) + " after day " + std::to_string(days.size()) + ")");
    }
    return grown;
}

Soak::Result Soak::run(int days, const std::string& home, const std::string& statusFile)
{
    Result result;
    QEventLoop* loop = QEventLoop::instance();
    const long long started = QEventLoopUnix::monotonicMs();
    const bool real = loop->clockMode() == QEventLoop::Real;
    for (int day = 1; day <= days; ++day) {
        if (real)
            loop->setClockMode(QEventLoop::Virtual);
        Day census;
        census.day = day;
        census.ticks = loop->advanceClock(kDayMs);
        if (real)
            loop->setClockMode(QEventLoop::Real);
        PluginShell::clockMoved();
        // The day's downloads run in the background: a moment for them, serving the loop
        // (QCop from their commands) meanwhile, as long as more than the day before run.
        const int before = result.days.empty() ? 0 : result.days.back().children;
        const long long settleUntil = QEventLoopUnix::monotonicMs() + kSettleMs;
        while (CallBudget::runningChildren() > before && QEventLoopUnix::monotonicMs() < settleUntil)
            loop->processEvents(20);
        census.heap = heapInUse();
        census.descriptors = CallBudget::openDescriptors();
        census.children = CallBudget::runningChildren();
        census.homeFiles = filesUnder(home);
        census.tmpFiles = entriesIn("/tmp");
        struct stat info;
        // lstat: a link someone planted at the fixed name is not the status file, nor is its target.
        census.statusBytes = lstat(statusFile.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? (long long)info.st_size : -1;
        say("soak: day %d: %d tick%s, heap %s, %d descriptors, %d children, %d files under the home, %d entries in /tmp, status "
            "file %s",
            day, census.ticks, census.ticks == 1 ? "" : "s", sizeText(census.heap).c_str(), census.descriptors, census.children,
            census.homeFiles, census.tmpFiles,
            census.statusBytes < 0 ? "missing" : (std::to_string(census.statusBytes) + " bytes").c_str());
        result.days.push_back(census);
    }
    result.seconds = (QEventLoopUnix::monotonicMs() - started) / 1000.0;
    result.growing = growing(result.days);
    return result;
}
