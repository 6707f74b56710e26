#ifndef NUBESKO_EMU_PLUGINSHELL_H
#define NUBESKO_EMU_PLUGINSHELL_H

#include <string>
#include <vector>

// The plug-in's shell commands, as the emulator runs them.
//
// The plug-in hands its command lines to libc's system() and takes every symbol from the
// process that loads it. The emulator executables export their own symbols, and a dlopen'ed
// library's undefined symbols are looked up in the executable before the libraries it needs:
// so the system() defined in PluginShell.cpp is the plug-in's, while libc keeps its own for
// everyone inside libc. It runs /bin/sh -c as libc's does, and says each command on one
// transcript line "shell: COMMAND: exit status N, M ms".
//
// The children see the emulator's virtual wall clock (the real time at start plus the virtual
// time elapsed): libfaketime is preloaded into /bin/sh, and so into everything it starts,
// reading the time from a file that the emulator rewrites as its clock moves. Only the child's
// environment carries the preload; the emulator itself never has it. The children share one
// semaphore and shared memory object of libfaketime's, made by setUp() and removed by
// finish(). Neither the lock of a run that shares /tmp nor its variable reaches them.
class PluginShell
{
public:
    enum class Clock { Virtual, Real };
    // Called once before the plug-in's first command; `directory` holds the clock's file
    // and outlives the run. Says in one line when the children cannot be given the virtual
    // clock (no libfaketime) and keep the real one.
    static void setUp(Clock clock, const std::string& directory);
    // At the end of the run: removes what setUp() made in the machine's /dev/shm for
    // libfaketime, unless a command of the plug-in's still runs (and might start another,
    // which would fail in libfaketime without them); a private /dev/shm goes by itself.
    static void finish();
    // Rewrites the clock's file for the loop's present time, when it has moved since.
    static void clockMoved();
    // The libfaketime that /bin/sh can load (of its architecture); empty when none is installed.
    static std::string faketimeLibrary();
    // How many commands the plug-in has run so far.
    static unsigned long commandsRun();
    // The wall-clock time the children see now, in seconds since the epoch.
    static long long virtualWallTime();

    // The commands whose background jobs (what their shell left running) have not ended;
    // their lines in `commands`. Reaps those that have.
    static size_t runningJobs(std::vector<std::string>* commands = nullptr);
    // The process groups of those jobs, each its shell's pid.
    static std::vector<int> jobGroups();
    // Waits in real time until every job the plug-in's commands started has ended, serving the
    // event loop meanwhile (the clock stands still in a script); false after `timeoutMs` with
    // *error naming the commands whose jobs still run. True at once when none do, and when
    // the run is interrupted.
    static bool settle(long long timeoutMs, std::string* error);
    static constexpr long long kSettleLookMs = 5;
    // Whether advance first settles the jobs started before (--settle-jobs).
    static void setSettleBeforeAdvance(bool settle);
    static bool settlesBeforeAdvance();
    // The wall clock, in ms since the epoch, that the loop's clock reading 0 stands for: the
    // wall time of a loop reading `now` is this plus `now`.
    static long long wallAtZeroMs();
    // Sets the wall clock to `seconds` since the epoch from the loop's present moment on,
    // and rewrites the children's clock file. The loop's clock, and so every timer's due
    // time, stays where it is: only the date that the moment is called changes.
    static void setWallClock(long long seconds);
};

#endif
