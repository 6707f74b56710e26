/*
 * Forks and executes a program with its standard streams redirected, then follows it from the
 * parent until it has been reaped. start() records the pid and, where the kernel offers one, a
 * process descriptor; hasExited() and wait() collect the status through reap(). A status of -2
 * marks a child not yet reaped, and signals are sent only in that state, because a reaped pid may
 * be given to an unrelated process. runProcess() chains these steps for callers who need only the
 * result.
 */
#include "childprocess.h"

#include "testtime.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

namespace {

// An exit with 3 gives 3, and death by SIGKILL (9) gives 137; a program that itself exits with 137
// looks the same.
int decodeStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

ChildProcess::~ChildProcess()
{
    // The waitpid() after the kill blocks until the child is gone, so that no zombie stays behind.
    if (m_pid > 0 && m_status == -2) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool ChildProcess::start(const std::vector<std::string>& arguments)
{
    // m_pid keeps its value after the child has ended, so one object runs one program and a second
    // start() returns false.
    if (arguments.empty() || m_pid > 0)
        return false;
    m_output.emplace("nubesko-child-");
    const std::string outPath = m_output->path("stdout");
    const std::string errPath = m_output->path("stderr");
    // Everything the child needs is prepared here: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<std::string> words = arguments;
    // execv() takes pointers to mutable characters and a null at the end. They point into `words`,
    // which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Close-on-exec, so that the program gets the three standard descriptors and not a
        // second copy of each: a test of what it hands on would see them as its own.
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = m_outputDescriptor >= 0 ? m_outputDescriptor
                                                : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // _exit() skips the exit handlers and the stdio buffers copied from the test process,
        // which exit() would run and flush a second time.
        if (in < 0 || out < 0 || err < 0)
            ::_exit(127);
        if (!m_workingDirectory.empty() && ::chdir(m_workingDirectory.c_str()) != 0)
            ::_exit(127);
        // dup2() onto the very descriptor keeps its close-on-exec flag; the flag goes then.
        const int standard[3] = { in, out, err };
        for (int fd = 0; fd < 3; ++fd) {
            if (standard[fd] == fd)
                ::fcntl(fd, F_SETFD, 0);
            else
                ::dup2(standard[fd], fd);
        }
        for (const auto& variable : m_environment) {
            if (variable.second)
                ::setenv(variable.first.c_str(), variable.second->c_str(), 1);
            else
                ::unsetenv(variable.first.c_str());
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    m_pid = pid;
    m_status = -2;
    // Without process descriptors (a kernel before 5.3), wait() falls back to polling.
    m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0)
        ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
    return true;
}

void ChildProcess::reap(int status)
{
    m_status = decodeStatus(status);
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
        m_pidfd = -1;
    }
}

bool ChildProcess::hasExited()
{
    // Also true when nothing was started, so wait() then returns -2 at once.
    if (m_status != -2 || m_pid <= 0)
        return true;
    int status = 0;
    // With WNOHANG the result is 0 while the child runs. A match has already reaped it, so its
    // status must be stored now: it cannot be fetched again.
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    reap(status);
    return true;
}

int ChildProcess::wait(int timeoutMs)
{
    timeoutMs = scaledTimeout(timeoutMs);
    // The test support needs nothing of the platform, whose event loop has the clock.
    using Clock = std::chrono::steady_clock;
    // A fixed end on a clock that is never set back: a poll() interrupted early does not lengthen
    // the wait.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!hasExited()) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // The cast truncates towards zero: 0.4 ms past the end still gives 0 and another round,
        // and only a full millisecond past gives -1 and ends the wait.
        if (left < 0) {
            if (timeoutMs == 0)
                return -1;
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            reap(status);
            // Replaces the 137 that reap() has just stored, so that a timeout differs from a
            // SIGKILL sent by somebody else.
            m_status = -1;
            return -1;
        }
        // A process descriptor becomes readable when its process ends. Without one, poll() watches
        // nothing and merely sleeps 5 ms. Its result is not needed, since the loop asks
        // hasExited() again either way.
        pollfd p { m_pidfd, POLLIN, 0 };
        ::poll(&p, m_pidfd >= 0 ? 1 : 0, m_pidfd >= 0 ? int(left) : 5);
    }
    return m_status;
}

void ChildProcess::signal(int number)
{
    if (m_pid > 0 && m_status == -2)
        ::kill(m_pid, number);
}

std::string ChildProcess::out() const
{
    // Empty before start(); while the child runs, this reads what it has written so far.
    return m_output ? readFile(m_output->path("stdout")) : std::string();
}

std::string ChildProcess::err() const
{
    return m_output ? readFile(m_output->path("stderr")) : std::string();
}

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory, int timeoutMs)
{
    ProcessResult result;
    ChildProcess child;
    child.setWorkingDirectory(workingDirectory);
    if (!child.start(arguments)) {
        // Marks the test as failed without ending it; the caller gets the default status -1, the
        // same as after a timeout.
        ADD_FAILURE() << "cannot start " << (arguments.empty() ? std::string("(nothing)") : arguments[0]);
        return result;
    }
    result.status = child.wait(timeoutMs);
    result.out = child.out();
    result.err = child.err();
    return result;
}
