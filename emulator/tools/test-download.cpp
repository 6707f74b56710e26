// nubesko-test-download: a stand-in for the user's download program in tests and demos.
//
//   nubesko-test-download [OPTIONS] TARGET URL
//
// The plug-in appends the target path and the URL to the configured command, so the options
// come first. The program never touches the network; it writes TARGET from a local file as a
// careful downloader does (a temporary beside it, renamed onto it when complete):
//
//   --record FILE    write every argument after argv[0], each followed by a NUL byte, to FILE
//                    (atomically: a reader sees the whole record or none); done first; give
//                    it first, so that a usage error after it is recorded
//   --png FILE       copy FILE to TARGET
//   --half FILE      write the first half of FILE to TARGET (a broken download) and exit 0
//   --fail           exit with status 3 without writing
//   --hang SECONDS   wait that long (at most 30) before doing the rest
//   --slow SECONDS   write TARGET in chunks spread over SECONDS (at most 30)
//   --in-place       write TARGET itself, so that a reader may see it empty or partial (as a
//                    careless downloader does)
//
// Exit status: 0 done, 1 an I/O error, 2 a usage error, 3 --fail. The program runs as a
// background job of the shell, so it detaches from its standard streams at once (a job that
// kept a test's pipe open would keep the test waiting for end of file); a usage error is
// therefore reported in the record file, as a single line "error: ...", when --record is given.

#include "system/CommandLine.h"

#include <DurableFile.h>
#include <NubeskoBuilds.h>
#include <WriteAll.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Longest wait of --hang and --slow: a test that forgets to clean up a hanging job must not
// leave it around for long.
constexpr double kMaxSeconds = 30.0;
// --slow writes this many chunks.
constexpr int kSlowChunks = 10;
// Largest input file: the program copies pictures, which are far smaller.
constexpr off_t kMaxInputSize = 64 * 1024 * 1024;

enum ExitCode { ExitOk = 0, ExitIoError = 1, ExitUsage = 2, ExitFail = 3 };

struct Options {
    std::string record;
    std::string png;
    std::string half;
    bool fail { false };
    double hang { 0 };
    double slow { 0 };
    bool slowGiven { false };
    bool inPlace { false };
    std::string target;
    std::string url;
};

void detachStandardStreams()
{
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int std = 0; std <= 2; ++std) {
        if (fd >= 0)
            dup2(fd, std);
        else
            close(std);
    }
    if (fd > 2)
        close(fd);
}

// Writes `content` to `path` whole or not at all, as a careful downloader does.
bool writeFileAtomically(const std::string& path, const std::string& content)
{
    DurableFile file;
    return file.open(path, 0644) && file.write(content.data(), content.size()) && file.commit();
}

bool readFile(const std::string& path, std::string* content)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            if (n < 0)
                return false;
            break;
        }
        if (off_t(data.size()) + n > kMaxInputSize) {
            close(fd);
            return false;
        }
        data.append(buffer, size_t(n));
    }
    *content = std::move(data);
    return true;
}

void sleepSeconds(double seconds)
{
    if (seconds <= 0)
        return;
    timespec wait;
    wait.tv_sec = time_t(seconds);
    wait.tv_nsec = long((seconds - double(wait.tv_sec)) * 1e9);
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// A duration in seconds, 0 to kMaxSeconds.
bool parseSeconds(const std::string& text, double* seconds, std::string* error)
{
    char* end = nullptr;
    errno = 0;
    double value = strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !(value >= 0) || value > kMaxSeconds) {
        *error = "'" + text + "' is not a number of seconds from 0 to 30";
        return false;
    }
    *seconds = value;
    return true;
}

const std::vector<CommandLine::Option<Options>>& optionTable()
{
    static const std::vector<CommandLine::Option<Options>> table {
        { "record", "FILE", "write every argument, each followed by a NUL byte, to FILE",
          [](Options& o, const std::string& v, std::string*) { o.record = v; return true; } },
        { "png", "FILE", "copy FILE to TARGET",
          [](Options& o, const std::string& v, std::string*) { o.png = v; return true; } },
        { "half", "FILE", "write the first half of FILE to TARGET",
          [](Options& o, const std::string& v, std::string*) { o.half = v; return true; } },
        { "fail", nullptr, "exit with status 3 without writing",
          [](Options& o, const std::string&, std::string*) { o.fail = true; return true; } },
        { "hang", "SECONDS", "wait that long before the rest",
          [](Options& o, const std::string& v, std::string* e) { return parseSeconds(v, &o.hang, e); } },
        { "slow", "SECONDS", "write TARGET in chunks spread over SECONDS",
          [](Options& o, const std::string& v, std::string* e) {
              o.slowGiven = true;
              return parseSeconds(v, &o.slow, e);
          } },
        { "in-place", nullptr, "write TARGET itself, as a careless downloader does",
          [](Options& o, const std::string&, std::string*) { o.inPlace = true; return true; } },
    };
    return table;
}

// Fills `options`; on a usage error returns false with `error` set, and `options` holds what
// came before the mistake (--record, which every caller puts first).
bool parseArguments(int argc, char** argv, Options* options, std::string* error)
{
    std::vector<std::string> positional;
    if (!CommandLine::parseToolArguments(argc, argv, optionTable(), *options, &positional, error))
        return false;
    if (positional.size() != 2) {
        *error = positional.size() < 2 ? "missing TARGET or URL" : "too many arguments: expected TARGET URL";
        return false;
    }
    options->target = positional[0];
    options->url = positional[1];
    if (!options->png.empty() && !options->half.empty()) {
        *error = "--png and --half exclude each other";
        return false;
    }
    if (options->slowGiven && options->png.empty() && options->half.empty()) {
        *error = "--slow needs --png or --half";
        return false;
    }
    return true;
}

// Writes `content` to `fd` in chunks spread over `spreadSeconds` (0: at once).
bool writeChunks(int fd, const std::string& content, double spreadSeconds)
{
    if (spreadSeconds <= 0)
        return writeAll(fd, content.data(), content.size());
    const size_t chunk = (content.size() + kSlowChunks - 1) / kSlowChunks;
    for (int n = 0; n < kSlowChunks; ++n) {
        const size_t begin = std::min(content.size(), size_t(n) * chunk);
        const size_t size = std::min(chunk, content.size() - begin);
        if (!writeAll(fd, content.data() + begin, size))
            return false;
        if (n + 1 < kSlowChunks)
            sleepSeconds(spreadSeconds / kSlowChunks);
    }
    return true;
}

// As a careful download command does: into a temporary beside TARGET, renamed onto it once
// complete, so that a reader (the plug-in's next refresh) sees the old picture or the new one,
// never an emptied or half-written file. --in-place writes TARGET itself.
bool writeTarget(const Options& options, const std::string& content)
{
    if (options.inPlace) {
        const int fd = open(options.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = writeChunks(fd, content, options.slow);
        return close(fd) == 0 && ok;
    }
    DurableFile file;
    if (!file.open(options.target, 0644))
        return false;
    if (!writeChunks(file.fd(), content, options.slow))
        file.setFailed(errno);
    return file.commit();
}

std::string helpText()
{
    // --help and --version are taken before the table's parse (alone on the command line), but
    // shown as its rows are.
    return "Usage: nubesko-test-download [OPTION]... TARGET URL\n"
        + CommandLine::wrap("A stand-in for the user's download program in the plug-in's tests and demos: writes "
                            "TARGET from a local file as a careful downloader does, never touching the network; URL "
                            "is only recorded.",
                            0)
        + "\n" + CommandLine::describe(optionTable())
        + CommandLine::describeEntry("--help", "print this help and exit")
        + CommandLine::describeEntry("--version", "print the version and exit") + "\n"
        + CommandLine::wrap("It runs as a background job, so it closes its standard streams at once: a usage error "
                            "is written to the --record file as one line \"error: ...\".",
                            0)
        + "\nExit status: 0 done, 1 an I/O error, 2 a usage error, 3 --fail.\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Alone on the command line, before the streams are closed: for a reader and for help2man.
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(helpText().c_str(), stdout);
        return ExitOk;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("nubesko-test-download (Nubesko) %s\n", NUBESKO_VERSION);
        return ExitOk;
    }
    detachStandardStreams();

    Options options;
    std::string error;
    if (!parseArguments(argc, argv, &options, &error)) {
        if (!options.record.empty())
            writeFileAtomically(options.record, "error: " + error + "\n");
        return ExitUsage;
    }

    if (!options.record.empty()) {
        std::string content;
        for (int i = 1; i < argc; ++i) {
            content += argv[i];
            content += '\0';
        }
        if (!writeFileAtomically(options.record, content))
            return ExitIoError;
    }

    sleepSeconds(options.hang);

    if (options.fail)
        return ExitFail;

    const std::string& source = options.png.empty() ? options.half : options.png;
    if (source.empty())
        return ExitOk;
    std::string content;
    if (!readFile(source, &content))
        return ExitIoError;
    if (!options.half.empty())
        content.resize(content.size() / 2);
    return writeTarget(options, content) ? ExitOk : ExitIoError;
}
