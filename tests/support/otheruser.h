#ifndef NUBESKO_TEST_OTHERUSER_H
#define NUBESKO_TEST_OTHERUSER_H

#include <sys/types.h>

#include <functional>
#include <string>

// The uid (and gid) of `nobody`: a user whom file modes bind, for the side of a test that must
// not pass through root's privileges.
constexpr uid_t kNobody = 65534;

// Whether this process may become another user and hand files to one: root with its
// capabilities, not root in a namespace that took them away (scripts/test --no-namespaces).
// Tried once, in a child.
bool canActAsOtherUsers();

// A function run in a forked child, as another user when asked (which needs root), whose
// answer comes back as text. The child answers once; with Stay::UntilReleased it then stays
// (holding whatever it took) until release(). A child that hangs is ended by an alarm after
// kBoundSeconds, so a hang shows as a failure instead of a test that never ends.
//
//   ChildTask holder;
//   ASSERT_TRUE(holder.start([] { return take() ? "yes" : "no"; }, ChildTask::Stay::UntilReleased));
//   EXPECT_EQ(holder.answer(), "yes");
//   EXPECT_EQ(holder.release(), 0);
class ChildTask
{
public:
    static constexpr int kBoundSeconds = 30;
    enum class Stay { No, UntilReleased };

    ChildTask() = default;
    ~ChildTask();
    ChildTask(const ChildTask&) = delete;
    ChildTask& operator=(const ChildTask&) = delete;

    // False when it could not fork. With a `user` other than ours the child gives up root for
    // that uid (gid the same, no supplementary groups) before `body` runs, and answers
    // "cannot become uid N" when it cannot.
    bool start(const std::function<std::string()>& body, Stay stay, uid_t user = uid_t(-1));
    // The answer, waited for at most kBoundSeconds; empty when none came.
    std::string answer();
    // Lets it end and reaps it: its exit status, 128 + a signal, -1 when it did not end.
    int release();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid { -1 };
    int m_answer { -1 };
    int m_release { -1 };
    std::string m_text;
    bool m_answered { false };
};

#endif
