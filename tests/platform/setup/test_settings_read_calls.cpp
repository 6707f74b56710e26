// How often the reads of a store look at the disk: reads back to back share one check of the
// file (a refresh reads two keys in a row), while a save, a file changed too recently to be
// told apart by its times, or a read after the shared moment checks again. The stat() calls
// are counted by this program's own definition, which stands in front of the C library's for
// every caller and passes each call on. The shared moment is set long here, so that no row
// depends on how fast the machine is.

#include "SETUP_SET_Manager.h"
#include "settingscache_p.h"
#include "settingsfile_p.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string g_watched;
int g_stats = 0;

QString q(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// A file read within two ticks of its last change is checked at every read; wait, with a
// bound, until the file at path is past that.
bool settle(const std::string& path)
{
    for (int i = 0; i < 5000; ++i) {
        SettingsFile file;
        file.load(path);
        if (!file.changedOnDisk(path))
            return true;
        ::usleep(2000);
    }
    return false;
}

int readKey(SETUP_SET_Manager& store, const char* key)
{
    int value = 0;
    store.getSettingInfo(q("G"), q(key), value, -1);
    return value;
}

class SettingsReadCalls : public ::testing::Test
{
protected:
    void SetUp() override { SettingsCache::setSameMoment(10'000'000'000LL); }
    void TearDown() override
    {
        SettingsCache::setSameMoment(m_sameMoment);
        g_watched.clear();
    }

    // Counts the stat() calls of path from here on.
    static void watchStats(const std::string& path)
    {
        g_watched = path;
        g_stats = 0;
    }

private:
    long long m_sameMoment { SettingsCache::sameMoment() };
};

} // namespace

extern "C" int stat(const char* path, struct stat* st)
{
    static auto real = reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "stat"));
    if (!g_watched.empty() && g_watched == path)
        ++g_stats;
    return real(path, st);
}

TEST_F(SettingsReadCalls, ReadsBackToBackShareOneCheck)
{
    TempDir dir;
    const std::string path = dir.write("s.cfg", "[G]\nw = 200\nh = 100\n");
    ASSERT_TRUE(settle(path));
    watchStats(path);
    SETUP_SET_Manager store(q(path), false);
    EXPECT_EQ(readKey(store, "w"), 200);
    EXPECT_EQ(readKey(store, "h"), 100);
    EXPECT_EQ(g_stats, 1);

    // Without a shared moment every read looks at the disk.
    SettingsCache::setSameMoment(0);
    watchStats(path);
    SETUP_SET_Manager again(q(path), false);
    EXPECT_EQ(readKey(again, "w"), 200);
    EXPECT_EQ(readKey(again, "h"), 100);
    EXPECT_EQ(g_stats, 2);
}

// Within the moment, what could have changed the file in between is still seen.
TEST_F(SettingsReadCalls, ASaveOrARecentChangeIsSeenByTheNextRead)
{
    {
        TempDir dir;
        const std::string path = dir.write("s.cfg", "[G]\nn = 1\n");
        ASSERT_TRUE(settle(path));
        SETUP_SET_Manager reader(q(path), false);
        ASSERT_EQ(readKey(reader, "n"), 1);
        SETUP_SET_Manager writer(q(path), false);
        writer.setSettingInfo(q("G"), q("n"), 2);
        ASSERT_TRUE(writer.flush()) << writer.errorString().latin1();
        EXPECT_EQ(readKey(reader, "n"), 2);
    }
    {
        // Rewritten in place, same size, within the tick of the file's times: only checking
        // every read while the file is that recent sees it.
        TempDir dir;
        const std::string path = dir.write("s.cfg", "[G]\nn = 1\n");
        SETUP_SET_Manager reader(q(path), false);
        ASSERT_EQ(readKey(reader, "n"), 1);
        dir.write("s.cfg", "[G]\nn = 3\n");
        EXPECT_EQ(readKey(reader, "n"), 3);
    }
}
