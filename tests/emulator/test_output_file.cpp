// A file written by a name the user gave: a commit that fails (here the rename, once a
// directory has taken the name meanwhile) is a failure that names the file, the old content
// stays, and no temporary is left.
#include "tempdir.h"

#include "system/OutputFile.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(OutputFile, FailedCommitIsAFailureAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir.path("shot.png");
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, &error)) << error;
    ASSERT_TRUE(file.write("new", 3, &error)) << error;
    const std::string temporary = file.temporaryPath();
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((path + "/inside").c_str(), 0700), 0);
    EXPECT_FALSE(file.commit(&error));
    EXPECT_NE(error.find("cannot write " + path + ": "), std::string::npos) << error;
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_NE(access(temporary.c_str(), F_OK), 0) << "the temporary was left behind";
}

} // namespace
