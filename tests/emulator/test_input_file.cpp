// A file read by name within its limit: one that grows past the limit between the open and
// the read is refused rather than read without end, and a device or a FIFO is refused at once.
#include "tempdir.h"

#include "system/InputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(InputFile, FileThatGrowsPastItsLimitWhileReadIsRefused)
{
    TempDir dir;
    const std::string path = dir.write("grows", std::string(10, 'a'));
    InputFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, 100, &error)) << error;
    // Another writer appends after the open: fstat() said 10 bytes, the file now has 300.
    const int writer = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string more(290, 'b');
    ASSERT_EQ(write(writer, more.data(), more.size()), ssize_t(more.size()));
    close(writer);
    std::string bytes;
    EXPECT_FALSE(file.readAll(&bytes, &error));
    EXPECT_EQ(error, path + " is larger than 100 bytes");
    EXPECT_TRUE(bytes.empty());

    // Up to the limit exactly is whole.
    const std::string exact = dir.write("exact", std::string(100, 'c'));
    ASSERT_TRUE(readRegularFile(exact, 100, &bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), 100u);
}

TEST(InputFile, DeviceAndFifoAreRefusedWithoutWaiting)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    std::string bytes, error;
    EXPECT_FALSE(readRegularFile(dir.path("fifo"), 100, &bytes, &error));
    EXPECT_EQ(error, dir.path("fifo") + " is a FIFO, not a regular file");
    EXPECT_FALSE(readRegularFile("/dev/zero", InputFile::kNoLimit, &bytes, &error));
    EXPECT_EQ(error, "/dev/zero is a device, not a regular file");
}

} // namespace
