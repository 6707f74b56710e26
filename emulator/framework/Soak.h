#ifndef NUBESKO_EMU_SOAK_H
#define NUBESKO_EMU_SOAK_H

#include <string>
#include <vector>

// A long run on the virtual clock: day after day of the plug-in's timers, each day ended with
// a census of what a leak would make grow: the process's heap in use, its open descriptors,
// its children still running (a download that never ends), the files under the home and
// under /tmp, and the size of the plug-in's status file. Between the days the background jobs
// of the day are given a moment of real time to end, as they would on a phone between ticks.
class Soak
{
public:
    struct Day
    {
        int day { 0 };
        long long heap { 0 };          // bytes the allocator has handed out and not got back
        int descriptors { 0 };
        int children { 0 };
        int homeFiles { 0 };
        int tmpFiles { 0 };     // entries directly in /tmp
        long long statusBytes { -1 };  // -1: no status file
        int ticks { 0 };               // timer events fired that day
    };
    struct Result
    {
        std::vector<Day> days;
        double seconds { 0 };          // real time the soak took
        // What grew without bound, one entry each, with its first and last figure; empty
        // when nothing did.
        std::vector<std::string> growing;
    };

    // Plays `days` days (each 24 h of the loop's virtual clock, the clock of a window too),
    // saying each day's census on one transcript line. `home` is the run's home directory,
    // `statusFile` the plug-in's status file.
    static Result run(int days, const std::string& home, const std::string& statusFile);

    // Which figures of the days grew without bound: each that rose on at least three days in
    // four and ended higher than after the first day (the heap by more than a kilobyte a
    // day). Needs three days at least.
    static std::vector<std::string> growing(const std::vector<Day>& days);
};

#endif
