// The system calls of one durable write, in order: the sweep done before the temporary exists,
// the data written into the temporary and forced to the disk before the rename puts it in
// place, the lock (the open temporary) held until then, and the directory forced after it.
#include "callwatch.h"
#include "tempdir.h"

#include <DurableFile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DurableFileCalls, DataReachesTheDiskBeforeTheRenameAndTheDirectoryAfterIt)
{
    TempDir dir;
    const std::string path = dir.write("state", "old\n");
    CallWatch::start(path);
    DurableFile file;
    const bool written = file.open(path, 0640) && file.write("new\n", 4) && file.commit();
    CallWatch::stop();
    ASSERT_TRUE(written);
    const std::vector<std::string> expected {
        "open directory",  "close directory", "open temporary 640", "write temporary", "fsync temporary",
        "rename temporary onto the file", "close temporary", "open directory", "fsync directory", "close directory",
    };
    EXPECT_EQ(CallWatch::calls(), expected);
    EXPECT_EQ(dir.read("state"), "new\n");
}

} // namespace
