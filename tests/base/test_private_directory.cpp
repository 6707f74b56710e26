// The private per-user directory: made 0700 whatever the umask, something planted at its name
// passed over for one of ours beside it (the same one every time), and a name that cannot be
// made at all a failure that names its cause.
#include "tempdir.h"

#include <PrivateDirectory.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(PrivateDirectory, MadeWithItsModeWhateverTheUmask)
{
    TempDir dir;
    const mode_t old = umask(0277);
    PrivateDirectory made;
    std::string error;
    const bool opened = made.open(dir.path("runtime"), &error);
    umask(old);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(made.path(), dir.path("runtime"));
    EXPECT_EQ(made.refusal(), "");
    EXPECT_EQ(dir.mode("runtime"), 0700u);
    EXPECT_GE(made.fd(), 0);
}

TEST(PrivateDirectory, PlantedNameMeansTheFirstOfOursBesideIt)
{
    TempDir dir;
    const std::string preferred = dir.path("runtime");
    ASSERT_EQ(symlink("/", preferred.c_str()), 0);
    // The choice is by name, not by the listing (which lists the newest first here, or in
    // some order of its own elsewhere).
    for (const char* name : { "runtime.AAAAAA", "runtime.ZZZZZZ" })
        ASSERT_EQ(mkdir(dir.path(name).c_str(), 0700), 0);
    // One of ours that the group may enter is no choice.
    ASSERT_EQ(mkdir(dir.path("runtime.000000").c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.path("runtime.000000").c_str(), 0750), 0);
    EXPECT_EQ(PrivateDirectory::directoriesBeside(preferred),
              (std::vector<std::string> { dir.path("runtime.AAAAAA"), dir.path("runtime.ZZZZZZ") }));
    for (int run = 0; run < 2; ++run) {
        PrivateDirectory chosen;
        std::string error;
        ASSERT_TRUE(chosen.open(preferred, &error)) << error;
        EXPECT_EQ(chosen.path(), dir.path("runtime.AAAAAA"));
        EXPECT_NE(chosen.refusal().find("is a symbolic link"), std::string::npos) << chosen.refusal();
    }
    struct stat info;
    ASSERT_EQ(lstat(preferred.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "what was planted was changed";
    EXPECT_EQ(dir.mode("runtime.000000"), 0750u);
}

TEST(PrivateDirectory, NameThatCannotBeMadeNamesTheCause)
{
    TempDir dir;
    PrivateDirectory none;
    std::string error;
    const std::string path = dir.path("missing/runtime");
    EXPECT_FALSE(none.open(path, &error));
    EXPECT_EQ(error, "cannot create " + path + ": " + strerror(ENOENT));
}

} // namespace
