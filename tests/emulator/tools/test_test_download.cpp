// The stand-in download program: each mode, its usage errors and its detachment from the
// standard streams.

#include "childprocess.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Keeps only the exit status: the program lets go of its standard streams early, so the tests
// judge it by the files it leaves.
int run(const std::vector<std::string>& args)
{
    std::vector<std::string> words = { TEST_DOWNLOAD };
    words.insert(words.end(), args.begin(), args.end());
    return runProcess(words, std::string(), 10000).status;
}

class TestDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = m_dir.root();
        source = dir + "/source.png";
        target = dir + "/weather.png";
        record = dir + "/record";
        // The factor 7 shares no divisor with 256, so the low bytes run through all 256 values
        // before repeating (i = 37 gives 259, stored as 3). NUL and newline bytes are therefore in
        // the picture, and a text-mode copy or a shifted one would show. The odd length makes a
        // half inexact: 1001 / 2 is 500.
        for (int i = 0; i < 1001; ++i)
            picture += char(i * 7);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a test starts the program.
        std::ofstream(source, std::ios::binary) << picture;
    }
    TempDir m_dir { "test-download-" };
    std::string dir, source, target, record, picture;
};

TEST_F(TestDownload, Modes)
{
    // The ampersand, semicolon and space would split this URL if a shell ever saw it; the record
    // must show it as one argument.
    const std::string url = "https://weather.example/minsk/2.png?a=1&b=2; c";
    struct Row {
        const char* name;
        std::vector<std::string> options;
        int status;
        bool written;
        // How many leading bytes of the picture the target must hold, 500 for a half; looked at
        // only when written is true.
        size_t size;
    } rows[] = {
        { "record only", {}, 0, false, 0 },
        { "png copies the file", { "--png", source }, 0, true, picture.size() },
        { "fail writes nothing", { "--fail", "--png", source }, 3, false, 0 },
        { "half writes the first half", { "--half", source }, 0, true, picture.size() / 2 },
        { "slow writes it all in the end", { "--slow", "0.05", "--png", source }, 0, true, picture.size() },
        { "hang then copy", { "--hang", "0.01", "--png", source }, 0, true, picture.size() },
        { "in place", { "--in-place", "--slow", "0.05", "--half", source }, 0, true, picture.size() / 2 },
        { "missing source", { "--png", dir + "/none.png" }, 1, false, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files go before each row, so that no row can pass on what an earlier one left
        // behind.
        unlink(target.c_str());
        unlink(record.c_str());
        std::vector<std::string> args { "--record", record };
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back(target);
        args.push_back(url);
        EXPECT_EQ(run(args), row.status);

        // Adding the character '\0' appends a real NUL, so "--png" becomes six bytes. The record
        // option and its own path are part of the expected list; the program's path is not.
        std::string expected;
        for (const std::string& a : args)
            expected += a + '\0';
        EXPECT_EQ(readFile(record), expected);
        EXPECT_EQ(fileExists(target), row.written);
        if (row.written) {
            EXPECT_EQ(readFile(target), picture.substr(0, row.size));
        }
    }
}

// A reader of the target, as the plug-in's refresh is while a new download runs, sees the old
// picture or the new one, never a truncated or partial file, and no temporary is left.
TEST_F(TestDownload, TheTargetIsReplacedWhole)
{
    // It differs from the picture in length and content, so a reader can tell the two permitted
    // states apart.
    const std::string old = "the previous picture";
    std::ofstream(target, std::ios::binary) << old;
    ChildProcess download;
    // The delay keeps the program running long enough for the loop below to read the target many
    // times before the change.
    ASSERT_TRUE(download.start({ TEST_DOWNLOAD, "--slow", "0.3", "--png", source, target, "https://x/" }));
    int looks = 0;
    while (!download.hasExited()) {
        const std::string seen = readFile(target);
        // A fatal check, to stop at the first bad read; it reports only the size because the
        // content is binary.
        ASSERT_TRUE(seen == old || seen == picture) << "a reader saw " << seen.size() << " bytes";
        ++looks;
    }
    EXPECT_EQ(download.wait(), 0);
    // With a single look the reads would hardly have overlapped the download, and the loop would
    // prove little.
    EXPECT_GT(looks, 1);
    EXPECT_EQ(readFile(target), picture);
    // The exact list is compared, so a leftover temporary under whatever name fails the test. No
    // record is expected, as this run does not ask for one.
    EXPECT_EQ(m_dir.entries(), (std::vector<std::string> { "source.png", "weather.png" }));

    // A target it cannot make leaves no temporary either.
    EXPECT_EQ(run({ "--png", source, dir + "/missing/weather.png", "https://x/" }), 1);
    // Here the parent exists but is a regular file, a different failure from the missing directory
    // above.
    EXPECT_EQ(run({ "--png", source, dir + "/source.png/weather.png", "https://x/" }), 1);
    EXPECT_EQ(m_dir.entries(), (std::vector<std::string> { "source.png", "weather.png" }));
}

TEST_F(TestDownload, UsageErrorsAreRecorded)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* error;
    } rows[] = {
        { "unknown option", { "--bogus", "T", "U" }, "error: unknown option --bogus\n" },
        { "missing URL", { "T" }, "error: missing TARGET or URL\n" },
        { "too many arguments", { "T", "U", "V" }, "error: too many arguments: expected TARGET URL\n" },
        { "hang beyond the bound", { "--hang", "31", "T", "U" }, "error: --hang: '31' is not a number of seconds from 0 to 30\n" },
        { "slow without a file", { "--slow", "1", "T", "U" }, "error: --slow needs --png or --half\n" },
        { "option without value", { "--png" }, "error: option --png needs FILE\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unlink(record.c_str());
        // The record option precedes the faulty arguments in every row, so the program has met it
        // by the time it finds the error.
        std::vector<std::string> args { "--record", record };
        args.insert(args.end(), row.args.begin(), row.args.end());
        EXPECT_EQ(run(args), 2);
        // The whole file must equal the message, so a usage error leaves no argument list in the
        // record.
        EXPECT_EQ(readFile(record), row.error);
    }
    // Without a record file there is nowhere to write the message, yet the status stays 2.
    EXPECT_EQ(run({ "--bogus" }), 2);
}

// A background job must not keep a test's pipe open while it runs.
TEST_F(TestDownload, LeavesItsStandardStreamsAtOnce)
{
    // Close-on-exec keeps the pipe's original descriptors out of the started program. A stray copy
    // of the write end there would hold back the end of file this test waits for.
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ChildProcess download;
    download.setOutputDescriptor(out[1]);
    ASSERT_TRUE(download.start({ TEST_DOWNLOAD, "--hang", "30", target, "https://x/" }));
    // Our own write end has to go too, or the read end could never reach end of file.
    close(out[1]);
    // The wait of 10 seconds is shorter than the hang of 30, so a hang-up seen here cannot come
    // from the program's exit. Poll reports a hang-up even though only POLLIN is asked for.
    pollfd p { out[0], POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    char c;
    // Zero means end of file; a byte of output would make this 1.
    EXPECT_EQ(read(out[0], &c, 1), 0);
    EXPECT_EQ(download.wait(0), -1) << "the program should still be hanging";
    close(out[0]);
}

} // namespace
