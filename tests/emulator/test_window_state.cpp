// What the window remembers between runs: a state file with values it does not know is read
// as the defaults where it must and kept where it can, never lost by the window's own write.

#include "tempdir.h"

#include "window/WindowState.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

class WindowStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("XDG_STATE_HOME");
        if (old)
            m_old = old;
        m_hadOld = old != nullptr;
        setenv("XDG_STATE_HOME", m_dir.root().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_STATE_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    std::string file() const { return m_dir.root() + "/nubesko/window"; }
    void put(const std::string& text) const
    {
        mkdir((m_dir.root() + "/nubesko").c_str(), 0700);
        m_dir.write("nubesko/window", text);
    }

    TempDir m_dir;
    std::string m_old;
    bool m_hadOld { false };
};

TEST_F(WindowStateTest, UnknownKeysAndValuesAreReadAsTheDefault)
{
    ASSERT_EQ(WindowState::path(), file());
    const struct {
        const char* name;
        std::string text;
        int shown;   // 1, 0, or -1 for the fallback
    } rows[] = {
        { "shown", "panel=shown\n", 1 },
        { "hidden, no final newline", "panel=hidden", 0 },
        { "among keys it does not know", "zoom=3\n# mine\npanel=hidden\nskin=old\n", 0 },
        { "a value it does not know, then one it does", "panel=folded\npanel=hidden\n", 0 },
        { "the first of two", "panel=hidden\npanel=shown\n", 0 },
        { "a value it does not know", "panel=folded\n", -1 },
        { "capitals", "panel=Hidden\n", -1 },
        { "blanks round the value", "panel= hidden\n", -1 },
        { "empty value", "panel=\n", -1 },
        { "a key that only begins like it", "panelwidth=hidden\n", -1 },
        { "an empty file", "", -1 },
        { "garbage", std::string("\0\xff\xfe panel\x01=\n\n\n", 12), -1 },
        { "larger than any state", std::string(70 * 1024, 'x') + "\npanel=hidden\n", -1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put(row.text);
        for (bool fallback : { false, true }) {
            const bool expected = row.shown < 0 ? fallback : row.shown == 1;
            EXPECT_EQ(WindowState::panelShown(fallback), expected) << "fallback " << fallback;
        }
    }
    unlink(file().c_str());
    EXPECT_TRUE(WindowState::panelShown(true));
    EXPECT_FALSE(WindowState::panelShown(false));
}

// The window writes its own key and keeps every other line as it was, in its place.
TEST_F(WindowStateTest, WritingThePanelKeepsEveryOtherLine)
{
    const struct {
        const char* name;
        std::string before;
        bool shown;
        std::string after;
    } rows[] = {
        { "no file", "", false, "panel=hidden\n" },
        { "only its own key", "panel=shown\n", false, "panel=hidden\n" },
        { "keys it does not know around it", "zoom=3\npanel=shown\n# a note of mine\nskin=old\n", false,
          "zoom=3\npanel=hidden\n# a note of mine\nskin=old\n" },
        { "no panel line yet", "zoom=3\n", true, "zoom=3\npanel=shown\n" },
        { "a last line without a newline", "zoom=3", true, "zoom=3\npanel=shown\n" },
        { "a value it does not know", "panel=folded\nzoom=2\n", true, "panel=shown\nzoom=2\n" },
        { "two panel lines become one", "panel=hidden\nzoom=1\npanel=shown\n", true, "panel=shown\nzoom=1\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.before.empty())
            unlink(file().c_str());
        else
            put(row.before);
        std::string error;
        ASSERT_TRUE(WindowState::setPanelShown(row.shown, &error)) << error;
        EXPECT_EQ(readFile(file()), row.after);
        EXPECT_EQ(WindowState::panelShown(!row.shown), row.shown);
        EXPECT_EQ(m_dir.entries("nubesko"), std::vector<std::string> { "window" }) << "a temporary stayed";
    }
    // The state is the user's alone.
    EXPECT_EQ(m_dir.mode("nubesko") & 0777, 0700u);
    EXPECT_EQ(m_dir.mode("nubesko/window") & 0777, 0600u);
}

// Where the state cannot be written, the write says so and the old state stays.
TEST_F(WindowStateTest, AFailedWriteSaysSoAndKeepsTheOldState)
{
    put("zoom=3\npanel=shown\n");
    // A file size limit of one byte (which binds root too): the new text cannot be written
    // whole, so the old file must stay as it was.
    std::string error;
    {
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = saved;
        tiny.rlim_cur = 1;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        const bool written = WindowState::setPanelShown(false, &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedHandler);
        EXPECT_FALSE(written);
    }
    EXPECT_NE(error.find(file()), std::string::npos) << error;
    EXPECT_EQ(readFile(file()), "zoom=3\npanel=shown\n");

    // No place at all: said, not written anywhere else.
    unsetenv("XDG_STATE_HOME");
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("HOME");
    error.clear();
    EXPECT_EQ(WindowState::path(), "");
    EXPECT_FALSE(WindowState::setPanelShown(true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(WindowState::panelShown(false) == false);
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
