// The fetch through activation and timer ticks, with nubesko-test-download as the user's
// download command. Background jobs are waited for through the files they write, with a bound.

#include "TestHost.h"

#include <regex>

namespace {

const char kResetLine[] = "00:00:00_00/00/0000";
const long long kMinute = 60000;

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The download command with a record of its arguments, then `options`.
std::string downloadCommand(const std::string& record, const std::string& options = std::string())
{
    std::string command = quoted(TEST_DOWNLOAD) + " --record " + quoted(record);
    return options.empty() ? command : command + " " + options;
}

bool isTimeStamp(const std::string& line)
{
    static const std::regex stamp("[0-9]{2}:[0-9]{2}:[0-9]{2}_[0-9]{2}/[0-9]{2}/[0-9]{2}");
    return std::regex_match(line, stamp);
}

// Waits until the time-stamp job has replaced the reset line.
bool waitForTimeStamp()
{
    return waitFor([] { return isTimeStamp(firstLine("/tmp/zNubesko")); });
}

std::string replaceHome(std::string text, const std::string& home)
{
    for (std::string::size_type at; (at = text.find("{home}")) != std::string::npos;)
        text.replace(at, 6, home);
    return text;
}

} // namespace

struct ArgumentRow {
    const char* name;
    const char* localPath; // EZX_LOCAL_PATH; {home} stands for the test's home
    const char* url;       // null: no "URL" key, the default address
    const char* target;    // expected target argument
};

const ArgumentRow kArgumentRows[] = {
    { "address with shell syntax", "{home}/local/",
      "https://h.example/a b?x=1&y=2;z='q' $(touch {home}/pwned) `touch {home}/pwned` \"d\" \\e",
      "{home}/local/plugins/Nubesko/weather.png" },
    { "local path /a/b/", "/a/b/", "https://h.example/minsk/2.png", "/a/b/plugins/Nubesko/weather.png" },
    { "local path with blank, quote and $(...)", "{home}/lo cal'$(touch {home}/pwned)/", "https://h.example/x.png",
      "{home}/lo cal'$(touch {home}/pwned)/plugins/Nubesko/weather.png" },
    { "default address", "{home}/local/", nullptr, "{home}/local/plugins/Nubesko/weather.png" },
};

TEST_F(PluginTest, DownloadGetsTargetAndAddressAsOneArgumentEach)
{
    int n = 0;
    for (const ArgumentRow& row : kArgumentRows) {
        SCOPED_TRACE(row.name);
        const std::string record = homeFile("record" + std::to_string(++n));
        ConfigKeys keys = { { "DWNL", downloadCommand(record) } };
        if (row.url)
            keys.push_back({ "URL", replaceHome(row.url, home()) });
        writeConfig(keys);
        setenv("EZX_LOCAL_PATH", replaceHome(row.localPath, home()).c_str(), 1);

        Instance instance = start();
        ASSERT_TRUE(waitForFile(record)) << "the download did not start";
        ASSERT_TRUE(waitForTimeStamp());
        std::vector<std::string> arguments = recordedArguments(record);
        ASSERT_EQ(arguments.size(), 4u) << readFile(record);
        EXPECT_EQ(arguments[0], "--record");
        EXPECT_EQ(arguments[2], replaceHome(row.target, home()));
        if (row.url) {
            EXPECT_EQ(arguments[3], replaceHome(row.url, home()));
        } else {
            EXPECT_EQ(arguments[3], NUBESKO_DEFAULT_URL);
        }
        EXPECT_FALSE(fileExists(homeFile("pwned"))) << "the shell ran part of the data";
        destroy(instance);
    }
}

struct NoDownloadRow {
    const char* name;
    bool keyPresent;
};

TEST_F(PluginTest, WithoutDownloadCommandOnlyPreloadRunsAndTheResetLineStays)
{
    const NoDownloadRow rows[] = { { "DWNL absent", false }, { "DWNL empty", true } };
    for (const NoDownloadRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string fetches = homeFile(std::string("fetches-") + (row.keyPresent ? "empty" : "absent"));
        ConfigKeys keys = { { "PreloadDWNL", "echo x >> " + quoted(fetches) }, { "UpdateTime", "1" } };
        if (row.keyPresent)
            keys.push_back({ "DWNL", "" });
        writeConfig(keys);
        ASSERT_TRUE(writeFile(statusPath(), "12:00:00_01/01/25\n"));

        Instance instance = start();
        EXPECT_EQ(lineCount(fetches), 1);
        EXPECT_EQ(readFile(statusPath()), std::string(kResetLine) + "\n");
        advance(kMinute);
        EXPECT_EQ(lineCount(fetches), 2);
        EXPECT_EQ(readFile(statusPath()), std::string(kResetLine) + "\n");
        destroy(instance);
    }
}

TEST_F(PluginTest, PreloadRunsToItsEndBeforeTheDownloadStarts)
{
    // The download command records only if the pre-download command has finished.
    const std::string done = homeFile("preload-done");
    const std::string record = homeFile("record");
    writeConfig({ { "PreloadDWNL", "sleep 0.3; touch " + quoted(done) },
                  { "DWNL", "test -f " + quoted(done) + " && " + downloadCommand(record) } });
    start();
    EXPECT_TRUE(fileExists(done)) << "activate returned before the pre-download command ended";
    EXPECT_TRUE(waitForFile(record)) << "the download started before the pre-download command ended";
    EXPECT_TRUE(waitForTimeStamp());
}

TEST_F(PluginTest, FailingOrHangingDownloadStillLeavesAFreshTimeStamp)
{
    ASSERT_TRUE(writeFile(homeFile("source.png"), "picture bytes"));
    const struct {
        const char* name;
        std::string options;
    } rows[] = {
        { "failing", "--fail" },
        // Writes the target only after two seconds: activate() must have returned long before.
        { "hanging", "--hang 2 --png " + quoted(homeFile("source.png")) },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string record = homeFile("record" + std::to_string(++n));
        writeConfig({ { "DWNL", downloadCommand(record, row.options) } });
        ASSERT_TRUE(writeFile(statusPath(), "stale\n"));
        Instance instance = start();
        EXPECT_FALSE(fileExists(weatherPath())) << "activate() waited for the download";
        EXPECT_TRUE(waitForTimeStamp()) << firstLine(statusPath());
        EXPECT_TRUE(waitForFile(record));
        destroy(instance);
    }
}

TEST_F(PluginTest, FetchRereadsItsKeysAtEveryRun)
{
    const std::string first = homeFile("record1");
    const std::string second = homeFile("record2");
    writeConfig({ { "DWNL", downloadCommand(first) }, { "URL", "https://h.example/one.png" }, { "UpdateTime", "1" } });
    start();
    ASSERT_TRUE(waitForFile(first));
    ASSERT_TRUE(waitForTimeStamp());

    writeConfig({ { "DWNL", downloadCommand(second) },
                  { "URL", "https://h.example/two.png" },
                  { "PreloadDWNL", "touch " + quoted(homeFile("preloaded")) },
                  { "UpdateTime", "1" } });
    advance(kMinute);
    EXPECT_TRUE(fileExists(homeFile("preloaded")));
    ASSERT_TRUE(waitForFile(second));
    std::vector<std::string> arguments = recordedArguments(second);
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[3], "https://h.example/two.png");
    EXPECT_TRUE(waitForTimeStamp());
}
