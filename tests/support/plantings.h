#ifndef NUBESKO_TEST_PLANTINGS_H
#define NUBESKO_TEST_PLANTINGS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What another user of a shared /tmp may have left at a path where a per-user directory is to
// be made, with the words a refusal of it contains. A test plants each row at an empty path,
// checks that the code under test refuses it and goes elsewhere, and that the planted thing is
// as it was.
struct Planting
{
    const char* name;
    std::function<bool(const std::string& path)> plant;   // false, with errno, when it failed
    const char* reason;
    bool needsOthers;   // hands the path to another user: only where canActAsOtherUsers()
};

// `ourDirectory` is an existing directory of ours, the target of the symbolic link row.
std::vector<Planting> hostilePlantings(const std::string& ourDirectory);

// What is at a path itself (a link not followed): enough to tell that a planted thing was
// left as it was, or that something of ours took its place.
struct PathEntry
{
    bool exists { false };
    mode_t mode { 0 };
    uid_t owner { 0 };
    ino_t inode { 0 };
};

PathEntry pathEntry(const std::string& path);

#endif
