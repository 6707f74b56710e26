/*
 * Runs functions in forked children, if need be under another uid, and carries their text back.
 * Two pipes join parent and child: the answer travels up the first, and closing the parent's end
 * of the second tells a staying child to finish.
 */
#include "otheruser.h"

#include "tempdir.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

bool canActAsOtherUsers()
{
    static const bool can = [] {
        if (getuid() != 0)
            return false;
        const pid_t child = fork();
        // Groups go first and the uid last, because after setuid the process no longer has the
        // right to change its groups.
        if (child == 0)
            _exit(setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 ? 0 : 1);
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return can;
}

ChildTask::~ChildTask()
{
    if (m_pid > 0) {
        // Killed before the wait, since a child waiting for its release would otherwise hold up
        // the destructor.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_answer >= 0)
        close(m_answer);
    if (m_release >= 0)
        close(m_release);
}

bool ChildTask::start(const std::function<std::string()>& body, Stay stay, uid_t user)
{
    int answer[2], release[2];
    if (pipe2(answer, O_CLOEXEC) != 0)
        return false;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(answer[0]);
        close(answer[1]);
        return false;
    }
    m_pid = fork();
    if (m_pid == 0) {
        close(answer[0]);
        // If the child kept its own copy of this write end, its read below would never see the end
        // of the pipe.
        close(release[1]);
        alarm(kBoundSeconds);
        std::string text;
        if (user != uid_t(-1) && user != getuid()
            && (setgroups(0, nullptr) != 0 || setgid(gid_t(user)) != 0 || setuid(user) != 0))
            text = "cannot become uid " + std::to_string(user);
        else
            text = body();
        if (!writeAllTo(answer[1], text))
            _exit(2);
        // Ends the text for the parent's reader before the child settles down to wait.
        close(answer[1]);
        char c;
        if (stay == Stay::UntilReleased && read(release[0], &c, 1) < 0)
            _exit(3);
        _exit(0);
    }
    close(answer[1]);
    close(release[0]);
    m_answer = answer[0];
    m_release = release[1];
    return m_pid > 0;
}

std::string ChildTask::answer()
{
    if (m_answered || m_answer < 0)
        return m_text;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The bound covers the whole answer, not each read. A timeout leaves m_answered false, so
        // a later call goes on collecting.
        const long long left = kBoundSeconds * 1000LL - ((now.tv_sec - start.tv_sec) * 1000LL
                                                         + (now.tv_nsec - start.tv_nsec) / 1000000);
        pollfd p { m_answer, POLLIN, 0 };
        if (left <= 0 || poll(&p, 1, int(left)) == 0)
            break;
        char buffer[4096];
        const ssize_t n = read(m_answer, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_answered = true;
            break;
        }
        m_text.append(buffer, size_t(n));
    }
    return m_text;
}

int ChildTask::release()
{
    if (m_pid <= 0)
        return -1;
    if (m_release >= 0) {
        // The child's read now returns 0 and it exits with 0.
        close(m_release);
        m_release = -1;
    }
    // The child's alarm bounds this wait.
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    m_pid = -1;
    // A child ended by its alarm (SIGALRM, 14) gives 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}
