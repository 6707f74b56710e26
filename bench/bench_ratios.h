#ifndef NUBESKO_BENCH_RATIOS_H
#define NUBESKO_BENCH_RATIOS_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console table as usual, then each operation of the view against its floor measured in
// the same run (bench_floors.cpp), with its goal:
//
//   operation                              now        floor      ratio   goal
//   paint of a 20×20 exposed rectangle     0.19 µs    0.12 µs    1.6×    ≤ 1.3×
//
// Times are the medians when the benchmarks are repeated (--benchmark_repetitions), else the
// single run's; CPU time per iteration, so that the time others' processes take the core away
// does not count (the system calls of file reads do). A row whose benchmarks did not run (a
// filter) says so.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figure
    {
        double value { 0 };
        bool median { false };
    };
    // A benchmark's time in nanoseconds, or its counter when `counter` is given; false if it
    // did not run.
    bool figure(const std::string& name, double* value, const char* counter = nullptr) const;

    std::map<std::string, Figure> m_times;
    std::map<std::string, std::map<std::string, Figure>> m_counters;
};

#endif
