#ifndef NUBESKO_EMU_PRIVATETMP_H
#define NUBESKO_EMU_PRIVATETMP_H

#include <functional>
#include <string>
#include <vector>

// Every plug-in writes the one fixed status file /tmp/zNubesko. A test run, a demo and an
// emulator started by hand on the same machine would read each other's; each gets a /tmp of
// its own instead.
//
// enterPrivateTmp() moves this process into a mount namespace of its own (as root; otherwise
// inside a user namespace that maps only our uid and gid, where the kernel allows unprivileged
// ones) and mounts a fresh tmpfs on /tmp there, and one on /dev/shm. Every process started
// afterwards inherits it; it vanishes with the last of them. What the process still needs of the old /tmp stays
// where it was: the entries directly in /tmp that hold the working directory, the running
// program, $HOME or one of `keep` (files not made yet count by their directory) are bound
// into the new /tmp, and $TMPDIR, when it lies in /tmp, is made again (empty). A path of
// `keep` whose entry is not there to bind (a file directly in /tmp, yet to be written) goes
// to `unkept`: written by that name it would land in the private /tmp.
//
// Hazard: the kernel refuses a user namespace to a process with more than one thread, so call
// this before anything starts a thread.
bool enterPrivateTmp(std::string* error, const std::vector<std::string>& keep = {},
                     std::vector<std::string>* unkept = nullptr);

// Whether enterPrivateTmp() gave this process a /dev/shm of its own too (a fresh tmpfs, gone
// with the namespace).
bool hasPrivateSharedMemory();

// Once in a private /tmp: the name by which this process reaches `path` in the /tmp outside
// (through a descriptor of it kept open); `path` itself for a path not in /tmp, or when the
// process has no private /tmp. Only for this process's own opens: the name means nothing to
// another process.
std::string outsideTmpPath(const std::string& path);

// The fallback where no namespace can be had: blocks until this process holds this user's
// lock for runs that share /tmp, and keeps it until the process ends, so that such runs take
// turns. The lock is kSharedTmpLockName in this user's directory `base`/nubesko-shared-tmp-UID
// (PrivateDirectory: made 0700 and checked; something planted there means one of ours beside it),
// opened without following a link and refused unless it is a regular file of ours; its mode
// is set only when this call makes it. Another user's runs have locks of their own: they could
// not take our status file's place anyway.
//
// The hold is handed down: the descriptor stays open across exec and kSharedTmpLockVariable
// names it, so that a program started by a holder (a test's emulator with --private-tmp) runs
// in its parent's turn instead of waiting for the parent, which waits for it. The variable
// counts only when its descriptor is the very lock file; anything else is ignored.
//
// False, with `error`, when the lock cannot be had; `held` says where it is, why the preferred
// directory was passed over, and whether the hold was inherited.
struct SharedTmpLock {
    std::string path;
    std::string refusal;
    bool inherited { false };
};
// `beforeWaiting`, when given, is called with the lock's path before a wait for another holder.
bool holdSharedTmpLock(std::string* error, SharedTmpLock* held = nullptr, const std::string& base = "/tmp",
                       const std::function<void(const std::string& lock)>& beforeWaiting = nullptr);
// The lock's descriptor once this process holds it, -1 before. A program started by the
// holder that takes no turns of its own (a background job that may outlive the holder) is
// started without it, and without kSharedTmpLockVariable.
int sharedTmpLockDescriptor();
extern const char* const kSharedTmpLockName;
extern const char* const kSharedTmpLockVariable;

// enterPrivateTmp(), else holdSharedTmpLock(); the fallback, or a failure of both, is said
// once on standard error as "program: ...". kTmpIsolationVariable=shared skips the namespace,
// so that the fallback can be tried on a machine that has namespaces.
enum class TmpIsolation { Private, SharedLocked, Failed };
TmpIsolation isolateTmp(const char* program, const std::vector<std::string>& keep = {},
                        std::vector<std::string>* unkept = nullptr);
extern const char* const kTmpIsolationVariable;

// What isolateTmp() gave this process; Failed before it was called.
TmpIsolation currentTmpIsolation();

#endif
