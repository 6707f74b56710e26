// A store's flush after a failure and a flush with nothing to write: what was set survives a
// failed flush until one succeeds, and a flush always leaves the store seeing the file as it
// is now, its read error included.

#include "SETUP_SET_Manager.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString q(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }
std::string s(const QString& text) { return std::string(text.utf8().data()); }

// A flush that cannot write (here: the directory is not there yet) keeps every value set, so
// that the next flush, once the directory is there, writes them all.
TEST(SetupFlushAgain, AFailedFlushKeepsWhatWasSetForTheNext)
{
    TempDir dir;
    const std::string path = dir.path("setup/s.cfg");
    SETUP_SET_Manager store(q(path), false);
    store.setSettingInfo(q("G"), q("n"), 2);
    store.setSettingInfo(q("G"), q("on"), true);
    store.setSettingInfo(q("H"), q("t"), q("text"), false);
    ASSERT_FALSE(store.flush());
    EXPECT_FALSE(s(store.errorString()).empty());

    ASSERT_EQ(mkdir(dir.path("setup").c_str(), 0700), 0);
    EXPECT_TRUE(store.flush()) << s(store.errorString());
    EXPECT_EQ(s(store.errorString()), "");

    SETUP_SET_Manager reader(q(path), false);
    int n = 0;
    bool on = false;
    QString t;
    reader.getSettingInfo(q("G"), q("n"), n, 0);
    reader.getSettingInfo(q("G"), q("on"), on, false);
    reader.getSettingInfo(q("H"), q("t"), t, QString(), false);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(on);
    EXPECT_EQ(s(t), "text");
}

// With nothing to write, a flush reads the file again: a store that read a good file and is
// flushed after the file became unreadable says why, and says nothing once it is good again.
TEST(SetupFlushAgain, AFlushWithNothingToWriteSeesTheFileAsItIsNow)
{
    TempDir dir;
    const std::string path = dir.write("s.cfg", "[G]\nn = 1\n");
    SETUP_SET_Manager store(q(path), false);
    int n = 0;
    store.getSettingInfo(q("G"), q("n"), n, 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(s(store.errorString()), "");

    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_TRUE(store.flush());
    EXPECT_NE(s(store.errorString()).find(path), std::string::npos) << s(store.errorString());

    ASSERT_EQ(rmdir(path.c_str()), 0);
    dir.write("s.cfg", "[G]\nn = 3\n");
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(s(store.errorString()), "");
    store.getSettingInfo(q("G"), q("n"), n, 0);
    EXPECT_EQ(n, 3);
}

} // namespace
