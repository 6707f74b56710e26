// One program for every benchmark. The application object exists for the whole run, on the
// virtual clock so that the plug-in's update timer never fires while a benchmark measures.

#include "bench_counts.h"
#include "bench_peers.h"
#include "bench_ratios.h"
#include "benchsupport.h"

#include <FilePaths.h>
#include <PathParts.h>
#include <PrivateTmp.h>
#include <qapplication.h>
#include <qeventloop.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

const char kOutFlag[] = "--benchmark_out=";

// The value of the last `--flag=value` among the arguments (the library takes the last too),
// or null.
const char* lastValue(int argc, char** argv, const char* flag, int* index = nullptr)
{
    const char* value = nullptr;
    const size_t length = strlen(flag);
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], flag, length) == 0) {
            value = argv[i] + length;
            if (index)
                *index = i;
        }
    }
    return value;
}

// The file named by --benchmark_out (or $BENCHMARK_OUT) is written by the library after this
// process has entered its private /tmp, where a name under /tmp would mean another, vanishing
// file. Its directory is opened here, before that, and the name rewritten to reach the file
// through that descriptor, so that it means what it meant where the user typed it, in /tmp or
// not. `storage` holds the new argument; `named` tells whether there is such a file. False,
// with a line on standard error, when the directory cannot be opened.
bool keepOutputPath(int argc, char** argv, std::string* storage, bool* named)
{
    *named = false;
    int index = 0;
    const char* path = lastValue(argc, argv, kOutFlag, &index);
    const bool fromEnvironment = !path;
    if (fromEnvironment)
        path = getenv("BENCHMARK_OUT");
    if (!path || !*path)
        return true;
    const std::string name(path);
    const std::string directory = directoryOf(name);
    const int fd = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "nubesko-bench: --benchmark_out=%s: %s: %s\n", path, directory.c_str(), strerror(errno));
        return false;
    }
    *named = true;
    // Deliberately left open: the library opens the file at the end of the run.
    const std::string reached = "/proc/self/fd/" + std::to_string(fd) + "/" + lastComponent(name);
    if (fromEnvironment) {
        setenv("BENCHMARK_OUT", reached.c_str(), 1);
    } else {
        *storage = kOutFlag + reached;
        argv[index] = storage->data();
    }
    return true;
}

// The format a flag names (the last one on the command line, else its environment variable,
// else `fallback`), read before Initialize takes the library's flags out of argv; Initialize
// then refuses a value that names no format.
BenchReporter::Format formatFlag(int argc, char** argv, const char* flag, const char* variable,
                                 BenchReporter::Format fallback)
{
    const char* value = lastValue(argc, argv, flag);
    if (!value)
        value = getenv(variable);
    BenchReporter::Format format = fallback;
    if (value)
        BenchReporter::parseFormat(value, &format);
    return format;
}

} // namespace

int main(int argc, char** argv)
{
    std::string outArgument;
    bool outNamed = false;
    if (!keepOutputPath(argc, argv, &outArgument, &outNamed))
        return 2;
    // The plug-in resets the fixed status file /tmp/zNubesko; this run's stays its own, so a
    // benchmark beside a test run or a running emulator disturbs neither.
    if (isolateTmp("nubesko-bench") == TmpIsolation::Failed)
        return 1;
    // nubesko-bench --count: instruction counts instead of timings (bench_counts.cpp).
    const bool counting = (argc == 2 || argc == 3) && strcmp(argv[1], "--count") == 0;
    if (counting) {
        unsetenv("NUBESKO_QCOP_SOCKET");
        int appArgc = 1;
        QApplication app(appArgc, argv);
        QEventLoop::instance()->setClockMode(QEventLoop::Virtual);
        registerPeerBenchmarks();
        return runInstructionCounts(argc == 3 ? argv[2] : "");
    }
    const BenchReporter::Format format = formatFlag(argc, argv, "--benchmark_format=", "BENCHMARK_FORMAT",
                                                    BenchReporter::Format::Console);
    const BenchReporter::Format fileFormat = formatFlag(argc, argv, "--benchmark_out_format=", "BENCHMARK_OUT_FORMAT",
                                                        BenchReporter::Format::Json);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // QCop stays within this process even when started from an emulator's environment.
    unsetenv("NUBESKO_QCOP_SOCKET");
    int appArgc = 1;
    QApplication app(appArgc, argv);
    QEventLoop::instance()->setClockMode(QEventLoop::Virtual);

    registerPeerBenchmarks();

    // The library's own choice of display (--benchmark_format, --benchmark_color), wrapped.
    std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    BenchReporter reporter(std::move(display), format, BenchReporter::Ratios::Print);
    BenchReporter fileReporter(BenchReporter::makeFileReporter(fileFormat), fileFormat, BenchReporter::Ratios::Omit);
    // The library refuses a file reporter without a file to write.
    benchmark::RunSpecifiedBenchmarks(&reporter, outNamed ? &fileReporter : nullptr);
    endPluginSession();
    endPeers();
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
