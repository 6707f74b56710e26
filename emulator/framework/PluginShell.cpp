#include "framework/PluginShell.h"

#include "system/Transcript.h"
#include "system/WallClock.h"

#include <DurableFile.h>

#include <qeventloop.h>
#include <qeventloop_unix_p.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

#ifndef NUBESKO_FAKETIME_LIBRARY
#define NUBESKO_FAKETIME_LIBRARY ""
#endif

namespace {

struct State
{
    bool setUp { false };
    PluginShell::Clock clock { PluginShell::Clock::Real };
    std::string clockFile;
    // The wall clock's reading, in ms, when the loop's clock read 0.
    long long wallAtZeroMs { 0 };
    // The second last written to the clock's file.
    long long written { -1 };
    // setWallClock() has named the moment.
    bool wallSet { false };
    unsigned long commands { 0 };
};

State& state()
{
    static State s;
    return s;
}

// libfaketime's "start at" form: each process that reads it starts its clock there (in local
// time, as mktime reads it) and runs on in real time from its own start.
std::string startAt(long long seconds)
{
    const time_t t = time_t(seconds);
    struct tm local;
    localtime_r(&t, &local);
    char text[64];
    strftime(text, sizeof text, "@%Y-%m-%d %H:%M:%S\n", &local);
    return text;
}

// Replaced whole (base's DurableFile), so that a child starting meanwhile reads the old time or
// the new one, never half a line; its temporary is made afresh, so nothing planted beside the
// clock file (a FIFO, a link) is opened.
bool writeClockFile(const std::string& path, const std::string& text)
{
    DurableFile file;
    return file.open(path, 0600) && file.write(text.data(), text.size()) && file.commit();
}

// The child's environment: the emulator's, with the preload and libfaketime's settings in
// front. A FAKETIME of the user's would outrank the file, so it goes; so do the user's own
// values of the settings set here, which getenv() would find before ours.
std::vector<std::string> childEnvironment()
{
    const State& s = state();
    std::vector<std::string> variables;
    std::string preload = PluginShell::faketimeLibrary();
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.compare(0, 11, "LD_PRELOAD=") == 0) {
            if (variable.size() > 11)
                preload += ":" + variable.substr(11);
        } else if (variable.compare(0, 9, "FAKETIME=") == 0 || variable.compare(0, 24, "FAKETIME_TIMESTAMP_FILE=") == 0
                   || variable.compare(0, 29, "FAKETIME_DONT_FAKE_MONOTONIC=") == 0) {
            continue;
        } else {
#if defined(__SANITIZE_ADDRESS__)
            // A sanitized child (a sanitizer build's test download) refuses to start behind a
            // preload that comes before its runtime.
            if (variable.compare(0, 13, "ASAN_OPTIONS=") == 0)
                continue;
#endif
            variables.push_back(variable);
        }
    }
    variables.push_back("LD_PRELOAD=" + preload);
    variables.push_back("FAKETIME_TIMESTAMP_FILE=" + s.clockFile);
    // Timeouts and sleeps of the download commands stay on real time.
    variables.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
#if defined(__SANITIZE_ADDRESS__)
    const char* asan = getenv("ASAN_OPTIONS");
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "")
                        + "verify_asan_link_order=0");
#endif
    return variables;
}

bool virtualClockForChildren()
{
    const State& s = state();
    return s.setUp && s.clock == PluginShell::Clock::Virtual && !s.clockFile.empty();
}

std::string describeStatus(int status)
{
    if (status < 0)
        return std::string("not started (") + strerror(errno) + ")";
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

// One line, however many the command has: its newlines shown as \n.
std::string oneLine(const char* command)
{
    std::string text;
    for (const char* c = command; *c; ++c) {
        if (*c == '\n')
            text += "\\n";
        else
            text += *c;
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0)
        text.erase(text.size() - 2);
    return text;
}

// What libc's system() does, with the child's environment of our choosing: SIGCHLD blocked
// and SIGINT and SIGQUIT ignored in the caller while the shell runs, the caller's own
// dispositions in the child.
int runShell(const char* command, char* const* envp)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt, oldQuit;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigset_t childMask, oldMask;
    sigemptyset(&childMask);
    sigaddset(&childMask, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childMask, &oldMask);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (oldInt.sa_handler != SIG_IGN)
        sigaddset(&defaults, SIGINT);
    if (oldQuit.sa_handler != SIG_IGN)
        sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &oldMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char shell[] = "sh";
    char dashC[] = "-c";
    char* argv[] = { shell, dashC, const_cast<char*>(command), nullptr };
    pid_t pid = -1;
    int status = -1;
    const int error = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    if (error == 0) {
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
    } else {
        errno = error;
        status = -1;
    }
    const int saved = errno;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    errno = saved;
    return status;
}

} // namespace

void PluginShell::setUp(Clock clock, const std::string& directory)
{
    State& s = state();
    s.setUp = true;
    s.clock = clock;
    if (!s.wallSet)
        s.wallAtZeroMs = wallClockMs() - QEventLoop::instance()->now();
    s.written = -1;
    s.clockFile.clear();
    if (clock == Clock::Real)
        return;
    if (faketimeLibrary().empty()) {
        say("shell: libfaketime is not installed; the plug-in's commands see the real time");
        return;
    }
    s.clockFile = directory + "/virtual-clock";
    clockMoved();
}

void PluginShell::clockMoved()
{
    State& s = state();
    if (!virtualClockForChildren())
        return;
    const long long seconds = virtualWallTime();
    if (seconds == s.written)
        return;
    if (writeClockFile(s.clockFile, startAt(seconds))) {
        s.written = seconds;
    } else if (s.written != -2) {
        warn("shell: cannot write the clock file %s (%s); the plug-in's commands see the time last written", s.clockFile.c_str(),
             strerror(errno));
        s.written = -2;
    }
}

std::string PluginShell::faketimeLibrary()
{
    const char* path = NUBESKO_FAKETIME_LIBRARY;
    return *path && access(path, R_OK) == 0 ? std::string(path) : std::string();
}

unsigned long PluginShell::commandsRun()
{
    return state().commands;
}

long long PluginShell::wallAtZeroMs()
{
    const State& s = state();
    return s.setUp || s.wallSet ? s.wallAtZeroMs : wallClockMs() - QEventLoop::instance()->now();
}

long long PluginShell::virtualWallTime()
{
    return (wallAtZeroMs() + QEventLoop::instance()->now()) / 1000;
}

void PluginShell::setWallClock(long long seconds)
{
    State& s = state();
    s.wallAtZeroMs = seconds * 1000 - QEventLoop::instance()->now();
    s.wallSet = true;
    // Written again even for the second last written: the children must see the new one.
    s.written = -1;
    clockMoved();
}

// The plug-in's system(): see PluginShell.h. Exported from the executable, it is found before
// libc's by every library the emulator loads.
extern "C" __attribute__((visibility("default"))) int system(const char* command)
{
    if (!command)
        return 1;   // a shell is there
    std::vector<std::string> variables;
    std::vector<char*> envp;
    char* const* childEnv = environ;
    if (virtualClockForChildren()) {
        PluginShell::clockMoved();
        variables = childEnvironment();
        for (std::string& variable : variables)
            envp.push_back(&variable[0]);
        envp.push_back(nullptr);
        childEnv = envp.data();
    }
    const long long start = QEventLoopUnix::monotonicMs();
    ++state().commands;
    const int status = runShell(command, childEnv);
    const int saved = errno;
    const long long took = QEventLoopUnix::monotonicMs() - start;
    say("shell: %s: %s, %lld ms", oneLine(command).c_str(), describeStatus(status).c_str(), took);
    errno = saved;
    return status;
}
