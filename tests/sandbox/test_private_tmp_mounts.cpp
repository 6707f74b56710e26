// The private /tmp's mounts stay in its own namespace, also where the caller's mount tree is
// shared, as on a systemd host (where a copied tree keeps the shared propagation and a tmpfs
// mounted in the copy would show through to the caller's /tmp). The test makes such a caller
// itself: a child in a mount namespace of its own whose root is made shared.

#include <PrivateTmp.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Outcome {
    Private = 0,
    NoNamespace = 10,     // this machine gives the test no mount namespace to make shared
    NotEntered = 11,      // enterPrivateTmp() failed
    LeakedToCaller = 12,  // a file in the private /tmp appeared in the caller's /tmp
    StillShared = 13,     // the private /tmp's mount tree still propagates
};

// Whether the mount at `point` in this process's namespace propagates to a peer group.
bool isShared(const std::string& point)
{
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    bool shared = false;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options, field;
        fields >> id >> parent >> device >> root >> mountPoint >> options;
        if (mountPoint != point)
            continue;
        // The last entry for a mount point is the one on top.
        shared = false;
        while (fields >> field && field != "-") {
            if (field.rfind("shared:", 0) == 0)
                shared = true;
        }
    }
    return shared;
}

int underSharedRoot(const std::string& probe)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_SHARED, nullptr) != 0)
        return NoNamespace;
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0)
        return NoNamespace;
    const pid_t inner = fork();
    if (inner == 0) {
        std::string error;
        if (!enterPrivateTmp(&error))
            _exit(NotEntered);
        std::ofstream(probe) << "inside\n";
        const bool shared = isShared("/") || isShared("/tmp");
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        (void)!read(done[0], &byte, 1);
        _exit(shared ? StillShared : Private);
    }
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    struct stat info;
    const bool leaked = stat(probe.c_str(), &info) == 0;
    (void)!write(done[1], &byte, 1);
    int status = 0;
    waitpid(inner, &status, 0);
    if (leaked)
        return LeakedToCaller;
    return WIFEXITED(status) ? WEXITSTATUS(status) : NotEntered;
}

TEST(PrivateTmpMounts, StayInTheirNamespaceUnderASharedRoot)
{
    const std::string probe = "/tmp/nubesko-propagation-probe-" + std::to_string(getpid());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(underSharedRoot(probe));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == NoNamespace)
        GTEST_SKIP() << "no mount namespace of the test's own to make shared";
    EXPECT_NE(WEXITSTATUS(status), LeakedToCaller) << "the private /tmp showed through to the caller's";
    EXPECT_NE(WEXITSTATUS(status), StillShared) << "the private /tmp's mounts still propagate";
    EXPECT_EQ(WEXITSTATUS(status), Private);
    unlink(probe.c_str());
}

} // namespace
