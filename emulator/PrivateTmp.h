#ifndef NUBESKO_EMU_PRIVATETMP_H
#define NUBESKO_EMU_PRIVATETMP_H

#include <string>
#include <vector>

// Every plug-in writes the one fixed status file /tmp/zNubesko. A test run, a demo and an
// emulator started by hand on the same machine would read each other's; each gets a /tmp of
// its own instead.
//
// enterPrivateTmp() moves this process into a mount namespace of its own (as root; otherwise
// inside a user namespace that maps only our uid and gid, where the kernel allows unprivileged
// ones) and mounts a fresh tmpfs on /tmp there. Every process started afterwards inherits it;
// it vanishes with the last of them. What the process still needs of the old /tmp stays
// where it was: the entries directly in /tmp that hold the working directory, the running
// program, $HOME or one of `keep` are bound into the new /tmp, and $TMPDIR, when it lies in
// /tmp, is made again (empty).
//
// Hazard: the kernel refuses a user namespace to a process with more than one thread, so call
// this first thing in main(), before anything starts a thread.
bool enterPrivateTmp(std::string* error, const std::vector<std::string>& keep = {});

// The fallback where no namespace can be had: blocks until this process holds the lock that
// every such run on the machine takes (kSharedTmpLock), and keeps it until the process ends,
// so that the runs sharing /tmp take turns. False, with `error`, when the lock file cannot be
// opened or locked.
bool holdSharedTmpLock(std::string* error);
extern const char* const kSharedTmpLock;

// enterPrivateTmp(), else holdSharedTmpLock(); the fallback, or a failure of both, is said
// once on standard error as "program: ...".
enum class TmpIsolation { Private, SharedLocked, Failed };
TmpIsolation isolateTmp(const char* program, const std::vector<std::string>& keep = {});

#endif
