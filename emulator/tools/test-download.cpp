// nubesko-test-download: a stand-in for the user's download program in tests and demos.
//
//   nubesko-test-download [OPTIONS] TARGET URL
//
// The plug-in appends the target path and the URL to the configured command, so the options
// come first. The program never touches the network; it writes TARGET from a local file in
// the way a real downloader would (directly, so a reader may see a partial file):
//
//   --record FILE    write every argument after argv[0], each followed by a NUL byte, to FILE
//                    (atomically: a reader sees the whole record or none); done first
//   --png FILE       copy FILE to TARGET
//   --half FILE      write the first half of FILE to TARGET (a broken download) and exit 0
//   --fail           exit with status 3 without writing
//   --hang SECONDS   wait that long (at most 30) before doing the rest
//   --slow SECONDS   write TARGET in chunks spread over SECONDS (at most 30)
//
// Exit status: 0 done, 1 an I/O error, 2 a usage error, 3 --fail. The program runs as a
// background job of the shell, so it detaches from its standard streams at once (a job that
// kept a test's pipe open would keep the test waiting for end of file); a usage error is
// therefore reported in the record file, as a single line "error: ...", when --record is given.

#include <NubeskoBuilds.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Writes `content` to `path` through a temporary file in the same directory and a rename.
bool writeFileAtomically(const std::string& path, const std::string& content)
{
    std::string temp = path + ".tmp." + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, content.data(), content.size());
    ok = (close(fd) == 0) && ok;
    if (ok)
        ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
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

// Parses a duration in seconds, 0 to kMaxSeconds; false for anything else.
bool parseSeconds(const char* text, double* seconds)
{
    char* end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= 0) || value > kMaxSeconds)
        return false;
    *seconds = value;
    return true;
}

// Fills `options`; on a usage error returns false with `error` set.
bool parseArguments(int argc, char** argv, Options* options, std::string* error)
{
    int i = 1;
    auto value = [&](const char* option) -> const char* {
        if (i + 1 >= argc) {
            *error = std::string("option ") + option + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        if (strncmp(arg, "--", 2) != 0)
            break;
        if (strcmp(arg, "--record") == 0) {
            const char* v = value(arg);
            if (!v)
                return false;
            options->record = v;
        } else if (strcmp(arg, "--png") == 0 || strcmp(arg, "--half") == 0) {
            const char* v = value(arg);
            if (!v)
                return false;
            (strcmp(arg, "--png") == 0 ? options->png : options->half) = v;
        } else if (strcmp(arg, "--fail") == 0) {
            options->fail = true;
        } else if (strcmp(arg, "--hang") == 0 || strcmp(arg, "--slow") == 0) {
            const char* v = value(arg);
            if (!v)
                return false;
            bool hang = strcmp(arg, "--hang") == 0;
            if (!parseSeconds(v, hang ? &options->hang : &options->slow)) {
                *error = std::string("option ") + arg + ": '" + v + "' is not a number of seconds from 0 to 30";
                return false;
            }
            if (!hang)
                options->slowGiven = true;
        } else {
            *error = std::string("unknown option ") + arg;
            return false;
        }
    }
    int positional = argc - i;
    if (positional != 2) {
        *error = positional < 2 ? "missing TARGET or URL" : "too many arguments: expected TARGET URL";
        return false;
    }
    options->target = argv[i];
    options->url = argv[i + 1];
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

// Finds --record's value without judging the rest, so that a usage error can be recorded.
std::string recordPath(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "--") == 0 || strncmp(argv[i], "--", 2) != 0)
            break;
        if (strcmp(argv[i], "--record") == 0)
            return argv[i + 1];
        if (strcmp(argv[i], "--fail") != 0)
            ++i; // every other option takes a value
    }
    return std::string();
}

bool writeTarget(const std::string& target, const std::string& content, double spreadSeconds)
{
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    if (spreadSeconds > 0) {
        size_t chunk = (content.size() + kSlowChunks - 1) / kSlowChunks;
        for (int n = 0; n < kSlowChunks && ok; ++n) {
            size_t begin = std::min(content.size(), size_t(n) * chunk);
            size_t size = std::min(chunk, content.size() - begin);
            ok = writeAll(fd, content.data() + begin, size);
            if (n + 1 < kSlowChunks)
                sleepSeconds(spreadSeconds / kSlowChunks);
        }
    } else {
        ok = writeAll(fd, content.data(), content.size());
    }
    return (close(fd) == 0) && ok;
}

const char kHelp[] =
    "Usage: nubesko-test-download [OPTION]... TARGET URL\n"
    "A stand-in for the user's download program in the plug-in's tests and demos: writes TARGET from a\n"
    "local file the way a downloader would, never touching the network. URL is only recorded.\n"
    "\n"
    "  --record FILE    write every argument, each followed by a NUL byte, to FILE (atomically)\n"
    "  --png FILE       copy FILE to TARGET\n"
    "  --half FILE      write the first half of FILE to TARGET (a broken download)\n"
    "  --fail           exit with status 3 without writing\n"
    "  --hang SECONDS   wait that long (at most 30) before doing the rest\n"
    "  --slow SECONDS   write TARGET in chunks spread over SECONDS (at most 30)\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "It runs as a background job, so it closes its standard streams at once: a usage error is\n"
    "written to the --record file as one line \"error: ...\".\n"
    "\n"
    "Exit status: 0 done, 1 an I/O error, 2 a usage error, 3 --fail.\n";

} // namespace

int main(int argc, char** argv)
{
    // Alone on the command line, before the streams are closed: for a reader and for help2man.
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(kHelp, stdout);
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
        std::string record = recordPath(argc, argv);
        if (!record.empty())
            writeFileAtomically(record, "error: " + error + "\n");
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
    return writeTarget(options.target, content, options.slow) ? ExitOk : ExitIoError;
}
