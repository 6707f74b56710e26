#ifndef NUBESKO_BENCH_RATIOS_H
#define NUBESKO_BENCH_RATIOS_H

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The reporter of this program, for the display and for --benchmark_out alike: it hands every
// run to the reporter of the chosen format (console, json or csv) and, for the display, prints
// after the table each operation of the view against its floor measured in the same run
// (bench_floors.cpp) and against the peers doing the same (bench_peers.cpp), with its goal:
//
//   operation                              now        against    ratio   goal
//   paint of a 20×20 exposed rectangle     0.19 µs    0.12 µs    1.6×    ≤ 1.3×
//
// The ratios follow the console table on standard output; with json or csv they go to
// standard error, so that standard output stays one document.
//
// CSV has one header line naming every counter, and the benchmarks have different counters
// (only the activation's has heap_peak): the runs are held back and handed over in one batch
// at the end, so that the header names them all.
//
// Times are the medians when the benchmarks are repeated (--benchmark_repetitions), else the
// single run's; CPU time per iteration, so that the time others' processes take the core away
// does not count (the system calls of file reads do). A row whose benchmarks did not run (a
// filter) says so.
class BenchReporter : public benchmark::BenchmarkReporter
{
public:
    enum class Format { Console, Json, Csv };
    enum class Ratios { Print, Omit };

    BenchReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner, Format format, Ratios ratios);

    // The format named by a --benchmark_format or --benchmark_out_format value; false for
    // another word.
    static bool parseFormat(const std::string& word, Format* format);
    // A reporter of that format, plain (no colour) for a file.
    static std::unique_ptr<benchmark::BenchmarkReporter> makeFileReporter(Format format);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figure
    {
        double value { 0 };
        bool median { false };
    };
    void collect(const std::vector<Run>& runs);
    // A benchmark's time in nanoseconds, or its counter when `counter` is given; false if it
    // did not run.
    bool figure(const std::string& name, double* value, const char* counter = nullptr) const;
    void printRatios(std::ostream& out) const;

    std::unique_ptr<benchmark::BenchmarkReporter> m_inner;
    Format m_format;
    Ratios m_ratios;
    std::vector<Run> m_heldRuns;
    std::map<std::string, Figure> m_times;
    std::map<std::string, std::map<std::string, Figure>> m_counters;
};

#endif
