// How often the reads of a store look at the disk: reads back to back share one check of the
// file (a refresh reads two keys in a row), while a save, a file changed too recently to be
// told apart by its times, or a read after the shared moment checks again. The stat() calls
// are counted by the call watch (tests/support/callwatch.h). The shared moment is set long
// here, so that no row depends on how fast the machine is.

#include "SETUP_SET_Manager.h"
#include "settingscache_p.h"
#include "settingsfile_p.h"
#include "settledfile.h"
#include "callwatch.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

QString q(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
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
    void SetUp() override { SettingsCache::setSameMoment(2'000'000'000); }
    void TearDown() override
    {
        SettingsCache::setSameMoment(m_sameMoment);
        CallWatch::stop();
    }

private:
    int m_sameMoment { SettingsCache::sameMoment() };
};

} // namespace

TEST_F(SettingsReadCalls, ReadsBackToBackShareOneCheck)
{
    TempDir dir;
    const std::string path = dir.write("s.cfg", "[G]\nw = 200\nh = 100\n");
    ASSERT_TRUE(settle(path));
    {
        // The refresh before, whose store the process's cache kept the file from.
        SETUP_SET_Manager before(q(path), false);
        ASSERT_EQ(readKey(before, "w"), 200);
    }
    CallWatch::start(path);
    SETUP_SET_Manager store(q(path), false);
    EXPECT_EQ(readKey(store, "w"), 200);
    EXPECT_EQ(readKey(store, "h"), 100);
    EXPECT_EQ(CallWatch::stats(), 1);

    // Without a shared moment every read looks at the disk.
    SettingsCache::setSameMoment(0);
    CallWatch::start(path);
    SETUP_SET_Manager again(q(path), false);
    EXPECT_EQ(readKey(again, "w"), 200);
    EXPECT_EQ(readKey(again, "h"), 100);
    EXPECT_EQ(CallWatch::stats(), 2);
}

// Within the moment, what could have changed the file in between is still seen.
TEST_F(SettingsReadCalls, ASaveOrARecentChangeIsSeenByTheNextRead)
{
    {
        TempDir dir;
        const std::string path = dir.write("s.cfg", "[G]\nn = 1\n");
        ASSERT_TRUE(settle(path));
        {
            // Kept by the process's cache, so that the reader's first read ends settled.
            SETUP_SET_Manager before(q(path), false);
            ASSERT_EQ(readKey(before, "n"), 1);
        }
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
