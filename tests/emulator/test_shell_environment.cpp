// The environment the plug-in's shell commands start with: what the user set survives, what
// the emulator must decide (the children's clock, the phone's paths, the message socket)
// wins over what the user set, and every variable is there once, since a program that reads
// its environment takes the first of two.

#include "emulator_run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The shell's own environment as it was started (/proc/$$/environ: before the shell folds
// duplicates), one entry per "NAME=value".
std::vector<std::string> entries(const std::string& raw)
{
    std::vector<std::string> list;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        list.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

std::vector<std::string> valuesOf(const std::vector<std::string>& list, const std::string& name)
{
    std::vector<std::string> values;
    for (const std::string& entry : list) {
        if (entry.compare(0, name.size() + 1, name + "=") == 0)
            values.push_back(entry.substr(name.size() + 1));
    }
    return values;
}

class ShellEnvironment : public ::testing::Test
{
protected:
    // Runs a script whose fetch command copies its shell's environment, the emulator started
    // with `user` added to its environment; the entries the command saw.
    std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& user,
                                              const std::vector<std::string>& arguments = {})
    {
        const std::string copy = home.root() + "/environ";
        home.writeConfig("PreloadDWNL = cp /proc/$$/environ " + copy + "\n");
        writeFile(home.workPath("script.txt"), "advance 1m\n");
        std::vector<std::string> words = { "--script", "script.txt" };
        words.insert(words.end(), arguments.begin(), arguments.end());
        EmulatorProcess emulator;
        if (!emulator.start(home, words, user)) {
            ADD_FAILURE() << "cannot start the emulator";
            return {};
        }
        const int status = emulator.wait();
        EXPECT_EQ(status, 0) << emulator.err();
        const std::string raw = readFile(copy);
        EXPECT_FALSE(raw.empty()) << emulator.out() << emulator.err();
        return entries(raw);
    }
    EmulatorHome home;
};

const char* const kUserPreload = "/nonexistent/libusers-own-preload.so";

TEST_F(ShellEnvironment, TheUsersOwnSurvivesAndTheEmulatorsWins)
{
    const std::map<std::string, std::string> user = {
        { "LD_PRELOAD", kUserPreload },
        { "NUBESKO_USERS_OWN", "kept as it was" },
        { "FAKETIME", "+365d" },
        { "FAKETIME_TIMESTAMP_FILE", "/nonexistent/users-clock" },
        { "FAKETIME_DONT_FAKE_MONOTONIC", "0" },
        { "EZX_APP_WRITE_PATH", "/nonexistent/users-phone/" },
        { "EZX_LOCAL_PATH", "/nonexistent/users-phone/local/" },
        { "NUBESKO_QCOP_SOCKET", "/nonexistent/users-qcop" },
    };
    const std::vector<std::string> child = childEnvironment(user);
    ASSERT_FALSE(child.empty());
    // Each of these once: a duplicate would be read by whoever looks first.
    for (const char* name : { "LD_PRELOAD", "NUBESKO_USERS_OWN", "FAKETIME_TIMESTAMP_FILE", "FAKETIME_DONT_FAKE_MONOTONIC",
                              "EZX_APP_WRITE_PATH", "EZX_LOCAL_PATH", "NUBESKO_QCOP_SOCKET", "PATH", "HOME" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(valuesOf(child, name).size(), 1u);
    }
    EXPECT_EQ(valuesOf(child, "NUBESKO_USERS_OWN"), std::vector<std::string> { "kept as it was" });

    // The user's preload stays, after the clock's, which must come first to see every call.
    const std::vector<std::string> preload = valuesOf(child, "LD_PRELOAD");
    ASSERT_EQ(preload.size(), 1u);
    const size_t users = preload[0].find(kUserPreload);
    EXPECT_NE(users, std::string::npos) << preload[0];
    EXPECT_NE(preload[0].find("faketime"), std::string::npos) << preload[0];
    EXPECT_LT(preload[0].find("faketime"), users) << preload[0];

    // The clock is the emulator's: a FAKETIME of the user's would outrank its file.
    EXPECT_TRUE(valuesOf(child, "FAKETIME").empty());
    const std::vector<std::string> clockFile = valuesOf(child, "FAKETIME_TIMESTAMP_FILE");
    ASSERT_EQ(clockFile.size(), 1u);
    EXPECT_NE(clockFile[0], user.at("FAKETIME_TIMESTAMP_FILE"));
    EXPECT_EQ(valuesOf(child, "FAKETIME_DONT_FAKE_MONOTONIC"), std::vector<std::string> { "1" });

    // The phone's places are the run's home, and messages go to this emulator.
    EXPECT_EQ(valuesOf(child, "EZX_APP_WRITE_PATH"), std::vector<std::string> { home.home() });
    for (const char* name : { "EZX_LOCAL_PATH", "NUBESKO_QCOP_SOCKET" }) {
        SCOPED_TRACE(name);
        const std::vector<std::string> values = valuesOf(child, name);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_NE(values[0], user.at(name));
    }
}

// On the real clock the children get the emulator's environment as it is, the user's clock
// settings and preload included, and still the emulator's places.
TEST_F(ShellEnvironment, RealTimeCommandsKeepTheUsersClock)
{
    const std::map<std::string, std::string> user = {
        { "LD_PRELOAD", kUserPreload },
        { "FAKETIME", "+365d" },
        { "EZX_APP_WRITE_PATH", "/nonexistent/users-phone/" },
    };
    const std::vector<std::string> child = childEnvironment(user, { "--real-time-commands" });
    ASSERT_FALSE(child.empty());
    EXPECT_EQ(valuesOf(child, "LD_PRELOAD"), std::vector<std::string> { kUserPreload });
    EXPECT_EQ(valuesOf(child, "FAKETIME"), std::vector<std::string> { "+365d" });
    EXPECT_TRUE(valuesOf(child, "FAKETIME_TIMESTAMP_FILE").empty());
    EXPECT_EQ(valuesOf(child, "EZX_APP_WRITE_PATH"), std::vector<std::string> { home.home() });
}

} // namespace
