#include "framework/PluginShell.h"

#include "system/Interrupt.h"
#include "system/Transcript.h"
#include "system/WallClock.h"

#include <DurableFile.h>
#include <Integers.h>
#include <PrivateTmp.h>

#include <qeventloop.h>
#include <qeventloop_unix_p.h>

#include <dirent.h>
#include <elf.h>
#include <errno.h>
#include <limits.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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
    // The run's one semaphore and shared memory object for libfaketime, by name; empty when
    // each child makes its own.
    std::string semaphore;
    std::string sharedMemory;
    // The wall clock's reading, in ms, when the loop's clock read 0.
    long long wallAtZeroMs { 0 };
    // The second last written to the clock's file.
    long long written { -1 };
    // The process groups of the commands whose shell has returned, each with its command:
    // what they left running in the background is still in the group.
    struct Job
    {
        pid_t group;
        std::string command;
    };
    std::vector<Job> jobs;
    bool settleBeforeAdvance { false };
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

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// libfaketime syncs the processes of one tree through a POSIX semaphore and a shared memory
// object that FAKETIME_SHARED names. A process that was handed none makes a pair of its own in
// /dev/shm, named by its pid, and never removes it (the shell execs its last command, and
// nothing runs its destructors): two files a command, hundreds a day. So the run makes one pair
// for all of its children and removes it at its end.
//
// The library maps the object at the size of its own record, which is no part of its
// interface: a page is more than any version's, and zeros are the record's start (no calls
// counted yet). The names are this run's alone (pid and random), made exclusively with mode
// 0600 whatever the umask, so nothing someone else left in /dev/shm is used.
bool makeSharedClockObjects(std::string* semaphore, std::string* sharedMemory)
{
    const mode_t savedMask = umask(077);
    bool made = false;
    for (int attempt = 0; attempt < 8 && !made; ++attempt) {
        unsigned char random[6];
        if (getentropy(random, sizeof random) != 0)
            break;
        char suffix[64];
        snprintf(suffix, sizeof suffix, "-%d-%02x%02x%02x%02x%02x%02x", int(getpid()), random[0], random[1], random[2],
                 random[3], random[4], random[5]);
        *semaphore = std::string("/nubesko-clock-sem") + suffix;
        *sharedMemory = std::string("/nubesko-clock-shm") + suffix;
        sem_t* sem = sem_open(semaphore->c_str(), O_CREAT | O_EXCL, 0600, 1);
        if (sem == SEM_FAILED) {
            if (errno == EEXIST)
                continue;
            break;
        }
        sem_close(sem);
        const int fd = shm_open(sharedMemory->c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd >= 0 && ftruncate(fd, 4096) == 0) {
            made = true;
        } else {
            const int saved = errno;
            if (fd >= 0)
                shm_unlink(sharedMemory->c_str());
            sem_unlink(semaphore->c_str());
            errno = saved;
            if (errno != EEXIST)
                break;
        }
        if (fd >= 0)
            close(fd);
    }
    const int saved = errno;
    umask(savedMask);
    errno = saved;
    if (!made) {
        semaphore->clear();
        sharedMemory->clear();
    }
    return made;
}

// The child's environment: the emulator's, without the lock that this user's runs take turns
// by (a background job must not hold it after the run), and for the virtual clock with the
// preload and libfaketime's settings in front; a FAKETIME of the user's would outrank the file,
// and a FAKETIME_SHARED the run's own objects, so they go; so do the user's own values of the
// settings set here, which getenv() would find before ours.
std::vector<std::string> childEnvironment(bool virtualClock)
{
    const State& s = state();
    std::vector<std::string> variables;
    std::string preload = PluginShell::faketimeLibrary();
    const std::string lock = std::string(kSharedTmpLockVariable) + "=";
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (startsWith(variable, lock)) {
            continue;
        } else if (!virtualClock) {
            variables.push_back(variable);
        } else if (startsWith(variable, "LD_PRELOAD=")) {
            if (variable.size() > 11)
                preload += ":" + variable.substr(11);
        } else if (startsWith(variable, "FAKETIME=") || startsWith(variable, "FAKETIME_TIMESTAMP_FILE=")
                   || startsWith(variable, "FAKETIME_DONT_FAKE_MONOTONIC=") || startsWith(variable, "FAKETIME_SHARED=")) {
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
    if (!virtualClock)
        return variables;
    variables.push_back("LD_PRELOAD=" + preload);
    variables.push_back("FAKETIME_TIMESTAMP_FILE=" + s.clockFile);
    if (!s.semaphore.empty())
        variables.push_back("FAKETIME_SHARED=" + s.semaphore + " " + s.sharedMemory);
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
int runShell(const char* command, char* const* envp, pid_t* group)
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
    // A process group of its own, which its background jobs stay in (a shell without job
    // control starts them there): settle() knows them by it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    // The lock is handed down on purpose (PrivateTmp.h), but not to the plug-in's commands.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const int lock = sharedTmpLockDescriptor();
    if (lock > 2)
        posix_spawn_file_actions_addclose(&files, lock);

    char shell[] = "sh";
    char dashC[] = "-c";
    char* argv[] = { shell, dashC, const_cast<char*>(command), nullptr };
    pid_t pid = -1;
    int status = -1;
    const int error = posix_spawn(&pid, "/bin/sh", &files, &attributes, argv, envp);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    *group = error == 0 ? pid : -1;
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

// What decides whether a library can be preloaded into a program: ELF class, byte order,
// machine and, on ARM, the float ABI.
struct CodeKind
{
    unsigned char elfClass { 0 }, byteOrder { 0 };
    unsigned machine { 0 };
    bool armHardFloat { false };
    bool operator==(const CodeKind& other) const
    {
        return elfClass == other.elfClass && byteOrder == other.byteOrder && machine == other.machine
               && armHardFloat == other.armHardFloat;
    }
};

bool codeKindOf(const char* path, CodeKind* kind)
{
    unsigned char bytes[sizeof(Elf64_Ehdr)] = {};
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = read(fd, bytes, sizeof bytes);
    close(fd);
    if (got < ssize_t(sizeof(Elf32_Ehdr)) || memcmp(bytes, ELFMAG, SELFMAG) != 0)
        return false;
    kind->elfClass = bytes[EI_CLASS];
    kind->byteOrder = bytes[EI_DATA];
    if ((kind->elfClass != ELFCLASS32 && kind->elfClass != ELFCLASS64) || (kind->byteOrder != ELFDATA2LSB && kind->byteOrder != ELFDATA2MSB))
        return false;
    const bool big = kind->byteOrder == ELFDATA2MSB;
    const auto field = [&](size_t at, size_t width) {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= uint32_t(bytes[at + (big ? width - 1 - i : i)]) << (8 * i);
        return value;
    };
    kind->machine = field(offsetof(Elf32_Ehdr, e_machine), sizeof(Elf32_Half));
    const size_t flagsAt = kind->elfClass == ELFCLASS64 ? offsetof(Elf64_Ehdr, e_flags) : offsetof(Elf32_Ehdr, e_flags);
    kind->armHardFloat = kind->machine == EM_ARM && (field(flagsAt, sizeof(Elf32_Word)) & EF_ARM_ABI_FLOAT_HARD) != 0;
    return true;
}

// The multiarch directory of Debian's libraries for code of this kind; null for one unknown.
const char* multiarchOf(const CodeKind& kind)
{
    const bool wide = kind.elfClass == ELFCLASS64, little = kind.byteOrder == ELFDATA2LSB;
    switch (kind.machine) {
    case EM_X86_64: return wide ? "x86_64-linux-gnu" : nullptr;
    case EM_386: return "i386-linux-gnu";
    case EM_AARCH64: return wide && little ? "aarch64-linux-gnu" : nullptr;
    case EM_ARM: return little ? (kind.armHardFloat ? "arm-linux-gnueabihf" : "arm-linux-gnueabi") : nullptr;
    case EM_RISCV: return wide ? "riscv64-linux-gnu" : nullptr;
    case EM_PPC64: return little ? "powerpc64le-linux-gnu" : nullptr;
    case EM_S390: return wide ? "s390x-linux-gnu" : nullptr;
    default: return nullptr;
    }
}

} // namespace

void PluginShell::setUp(Clock clock, const std::string& directory)
{
    State& s = state();
    s.setUp = true;
    // A background job outlives the shell that started it: it is then given to the nearest
    // subreaper. This process is theirs, so that their ends can be reaped and waited for here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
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
    if (!makeSharedClockObjects(&s.semaphore, &s.sharedMemory))
        warn("shell: cannot make the clock's shared memory in /dev/shm (%s); libfaketime leaves two files there for "
             "each of the plug-in's commands",
             strerror(errno));
}

namespace {

// How many live processes of ours carry `variable` (NAME=VALUE) in the environment they were
// started with: the plug-in's background jobs that outlived the run, and what they started.
int processesCarrying(const std::string& variable)
{
    int found = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    const std::string wanted = variable + '\0';
    while (const dirent* entry = readdir(proc)) {
        int pid = 0;
        if (!parseInteger(entry->d_name, 1, INT_MAX, &pid) || pid == int(getpid()))
            continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/environ";
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || info.st_uid != getuid())
            continue;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string environment(1, '\0');
        char buffer[65536];
        for (ssize_t n; environment.size() < (1u << 20) && (n = read(fd, buffer, sizeof buffer)) > 0;)
            environment.append(buffer, size_t(n));
        close(fd);
        if (environment.find('\0' + wanted) != std::string::npos)
            ++found;
    }
    closedir(proc);
    return found;
}

} // namespace

void PluginShell::finish()
{
    State& s = state();
    // A /dev/shm of the run's own goes with it, after the last job; in the machine's the pair
    // goes now, unless a job still runs: whatever it starts would fail in libfaketime without.
    if (!s.semaphore.empty() && !hasPrivateSharedMemory()) {
        const int running = processesCarrying("FAKETIME_SHARED=" + s.semaphore + " " + s.sharedMemory);
        if (running == 0) {
            sem_unlink(s.semaphore.c_str());
            shm_unlink(s.sharedMemory.c_str());
        } else {
            say("shell: %d of the plug-in's commands still run%s; the clock's shared memory /dev/shm%s stays for them",
                running, running == 1 ? "s" : "", s.sharedMemory.c_str());
        }
    }
    s.semaphore.clear();
    s.sharedMemory.clear();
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

// The preload goes into /bin/sh, which need not be of the emulator's own architecture: an
// emulator built for the phones' CPU and run under a user-mode CPU emulator starts the host's
// shell. The library found at build time serves when it is of the shell's kind; otherwise the
// one of the shell's architecture where Debian installs it. A library of another kind would
// only make the loader complain in every command and leave the clock real.
std::string PluginShell::faketimeLibrary()
{
    static const std::string found = [] {
        CodeKind shell;
        const bool shellKnown = codeKindOf("/bin/sh", &shell);
        std::vector<std::string> candidates;
        if (*NUBESKO_FAKETIME_LIBRARY)
            candidates.push_back(NUBESKO_FAKETIME_LIBRARY);
        if (const char* multiarch = shellKnown ? multiarchOf(shell) : nullptr)
            candidates.push_back(std::string("/usr/lib/") + multiarch + "/faketime/libfaketime.so.1");
        for (const std::string& path : candidates) {
            CodeKind library;
            if (access(path.c_str(), R_OK) == 0 && (!shellKnown || (codeKindOf(path.c_str(), &library) && library == shell)))
                return path;
        }
        return std::string();
    }();
    return found;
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
    const bool virtualClock = virtualClockForChildren();
    if (virtualClock)
        PluginShell::clockMoved();
    std::vector<std::string> variables = childEnvironment(virtualClock);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    const long long start = QEventLoopUnix::monotonicMs();
    ++state().commands;
    pid_t group = -1;
    const int status = runShell(command, envp.data(), &group);
    const int saved = errno;
    PluginShell::runningJobs();
    if (group > 0)
        state().jobs.push_back({ group, oneLine(command) });
    // Those that ended at once leave nothing to wait for.
    PluginShell::runningJobs();
    const long long took = QEventLoopUnix::monotonicMs() - start;
    say("shell: %s: %s, %lld ms", oneLine(command).c_str(), describeStatus(status).c_str(), took);
    errno = saved;
    return status;
}

size_t PluginShell::runningJobs(std::vector<std::string>* commands)
{
    std::vector<State::Job>& jobs = state().jobs;
    for (auto job = jobs.begin(); job != jobs.end();) {
        // Those that have ended are reaped (they were given to this process), and a group that
        // no process is left in is done. A group's id is not given to a new process while any
        // process is in it, so a live group is still the plug-in's.
        int status = 0;
        while (waitpid(-job->group, &status, WNOHANG) > 0) {
        }
        if (kill(-job->group, 0) == 0 || errno == EPERM) {
            if (commands)
                commands->push_back(job->command);
            ++job;
        } else {
            job = jobs.erase(job);
        }
    }
    return jobs.size();
}

std::vector<int> PluginShell::jobGroups()
{
    runningJobs();
    std::vector<int> groups;
    for (const State::Job& job : state().jobs)
        groups.push_back(int(job.group));
    return groups;
}

bool PluginShell::settle(long long timeoutMs, std::string* error)
{
    QEventLoop* loop = QEventLoop::instance();
    const long long start = QEventLoopUnix::monotonicMs();
    for (;;) {
        std::vector<std::string> running;
        if (runningJobs(&running) == 0)
            return true;
        if (interruptRequested())
            return true;
        const long long waited = QEventLoopUnix::monotonicMs() - start;
        if (waited > timeoutMs) {
            std::string names;
            for (const std::string& command : running)
                names += (names.empty() ? "" : "; ") + command;
            *error = "still running after " + std::to_string(timeoutMs) + " ms: " + names;
            return false;
        }
        // Nothing tells of a reaped grandchild's end but its absence: looked at every few ms,
        // QCop (the jobs may send to the emulator) and the loop's other work served meanwhile.
        loop->processEvents(int(std::min<long long>(kSettleLookMs, timeoutMs - waited + 1)));
    }
}

void PluginShell::setSettleBeforeAdvance(bool settle)
{
    state().settleBeforeAdvance = settle;
}

bool PluginShell::settlesBeforeAdvance()
{
    return state().settleBeforeAdvance;
}
