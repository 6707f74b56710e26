// SETUP_SET_Manager: typed reads with defaults, and writes that merge into the file as it is
// on disk and replace it atomically.

#include "SETUP_SET_Manager.h"
#include "settingscache_p.h"
#include "settingsfile_p.h"
#include "settledfile.h"
#include "otheruser.h"
#include "tempdir.h"
#include "testtime.h"

#include <Integers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <random>
#include <sys/file.h>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }
std::string s(const QString& text) { return std::string(text.utf8().data()); }

// ---- Reads -----------------------------------------------------------------------------------

const char* const readFile =
    "; settings of a test\r\n"
    "Stray = 5\r\n"
    "[P]\r\n"
    "One = 1\r\n"
    "Zero = 0\r\n"
    "Padded =   42   \r\n"
    "Negative = -17\n"
    "Word = abc\n"
    "Big = 2147483648\n"
    "True = TRUE\n"
    "Yes = yes\n"
    "On = On\n"
    "False = false\n"
    "No = NO\n"
    "Off = off\n"
    "Empty =\n"
    "Text = some text; with = and # inside\n"
    "Unicode = Мінск\n"
    "# Commented = 99\n"
    "Dup = first\n"
    "Dup = second\n"
    "[Q]\n"
    "One = 111\n";

struct IntRead
{
    const char* name;
    const char* key;
    int defaultValue;
    int expected;
};

const IntRead intReads[] = {
    { "one", "One", -1, 1 },
    { "zero", "Zero", -1, 0 },
    { "blanks_around", "Padded", -1, 42 },
    { "negative_lf_line_in_crlf_file", "Negative", -1, -17 },
    { "word_gives_default", "Word", -1, -1 },
    { "out_of_range_gives_default", "Big", 7, 7 },
    { "bool_spelling_is_no_integer", "True", 3, 3 },
    { "empty_gives_default", "Empty", 9, 9 },
    { "commented_out_gives_default", "Commented", 60, 60 },
    { "missing_key_gives_default", "Missing", 200, 200 },
};

class IntReads : public testing::TestWithParam<IntRead> {};

TEST_P(IntReads, StoreValueOrDefault)
{
    TempDir dir;
    dir.write("s.cfg", readFile);
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    const IntRead& c = GetParam();
    int value = 0x5a5a5a5a;  // never the expected value; shows that the read always stores
    store.getSettingInfo(q("P"), q(c.key), value, c.defaultValue);
    EXPECT_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Setup, IntReads, testing::ValuesIn(intReads),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoolRead
{
    const char* name;
    const char* key;
    bool defaultValue;
    bool expected;
};

const BoolRead boolReads[] = {
    { "one", "One", false, true },
    { "zero", "Zero", true, false },
    { "upper_true", "True", false, true },
    { "yes", "Yes", false, true },
    { "mixed_case_on", "On", false, true },
    { "false", "False", true, false },
    { "upper_no", "No", true, false },
    { "off", "Off", true, false },
    { "number_42_is_no_bool", "Padded", true, true },
    { "word_is_no_bool", "Word", false, false },
    { "empty_gives_default", "Empty", true, true },
    { "missing_gives_default", "Missing", true, true },
};

class BoolReads : public testing::TestWithParam<BoolRead> {};

TEST_P(BoolReads, StoreValueOrDefault)
{
    TempDir dir;
    dir.write("s.cfg", readFile);
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    const BoolRead& c = GetParam();
    bool value = !c.expected;
    store.getSettingInfo(q("P"), q(c.key), value, c.defaultValue);
    EXPECT_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Setup, BoolReads, testing::ValuesIn(boolReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetupReads, TextIsTheValueAsStored)
{
    TempDir dir;
    dir.write("s.cfg", readFile);
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    QString value = q("unset");

    store.getSettingInfo(q("P"), q("Text"), value, QString(), false);
    EXPECT_EQ(s(value), "some text; with = and # inside");
    store.getSettingInfo(q("P"), q("Unicode"), value, QString(), false);
    EXPECT_EQ(s(value), "Мінск");
    store.getSettingInfo(q("P"), q("Dup"), value, QString(), false);
    EXPECT_EQ(s(value), "second");
    store.getSettingInfo(q("P"), q("Padded"), value, QString(), false);
    EXPECT_EQ(s(value), "42");

    store.getSettingInfo(q("P"), q("Empty"), value, q("default"), false);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(value.isNull());

    store.getSettingInfo(q("P"), q("Missing"), value, QString(), false);
    EXPECT_TRUE(value.isNull());
    store.getSettingInfo(q("P"), q("Missing"), value, q(""), false);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(value.isNull());
}

TEST(SetupReads, GroupsAreKeptApart)
{
    TempDir dir;
    dir.write("s.cfg", readFile);
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    int value = 0;
    store.getSettingInfo(q("Q"), q("One"), value, -1);
    EXPECT_EQ(value, 111);
    store.getSettingInfo(q("Q"), q("Zero"), value, -1);
    EXPECT_EQ(value, -1);
    store.getSettingInfo(q("Missing"), q("One"), value, -2);
    EXPECT_EQ(value, -2);
    // A key before the first group belongs to none, not to an empty-named one.
    store.getSettingInfo(q(""), q("Stray"), value, -3);
    EXPECT_EQ(value, -3);
    store.getSettingInfo(QString(), q("Stray"), value, -4);
    EXPECT_EQ(value, -4);
}

TEST(SetupReads, UnusableFilesGiveDefaults)
{
    TempDir dir;
    std::string big(1024 * 1024 + 1, '\n');
    big.replace(0, 12, "[P]\nOne = 5\n");
    dir.write("big.cfg", big);
    ASSERT_EQ(::mkdir(dir.path("adir").c_str(), 0700), 0);

    for (const std::string& path : { dir.path("missing.cfg"), dir.path("nodir/s.cfg"),
                                    dir.path("big.cfg"), dir.path("adir"), std::string() }) {
        SETUP_SET_Manager store(q(path), false);
        int i = 0;
        bool b = false;
        QString t = q("x");
        store.getSettingInfo(q("P"), q("One"), i, 200);
        store.getSettingInfo(q("P"), q("One"), b, true);
        store.getSettingInfo(q("P"), q("One"), t, QString(), false);
        EXPECT_EQ(i, 200) << path;
        EXPECT_TRUE(b) << path;
        EXPECT_TRUE(t.isNull()) << path;
    }
}

// A store stays open while others change the file (the fetch reads a key, runs a command that
// rewrites the file, reads the next key): every read sees the file as it is then.
struct DiskChange
{
    const char* name;
    std::function<void(TempDir&)> change;
    int expected;  // what "n" then reads; -1 the default
};

const DiskChange diskChanges[] = {
    { "replaced_by_rename",
      [](TempDir& dir) {
          dir.write("new.cfg", "[G]\nn = 2\n");
          ASSERT_EQ(::rename(dir.path("new.cfg").c_str(), dir.path("s.cfg").c_str()), 0);
      },
      2 },
    // Same inode, same size, and as a rule within the same tick of the file times as the
    // write the store read: only the times' recency gives it away.
    { "rewritten_in_place_same_size", [](TempDir& dir) { dir.write("s.cfg", "[G]\nn = 3\n"); }, 3 },
    { "rewritten_in_place_longer", [](TempDir& dir) { dir.write("s.cfg", "[G]\nn = 4444\n"); }, 4444 },
    { "removed", [](TempDir& dir) { ASSERT_EQ(::unlink(dir.path("s.cfg").c_str()), 0); }, -1 },
};

TEST(SetupReads, SeeTheFileAsItIsNow)
{
    for (const DiskChange& row : diskChanges) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write("s.cfg", "[G]\nn = 1\nm = 1\n");
        SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
        int value = 0;
        store.getSettingInfo(q("G"), q("n"), value, -1);
        ASSERT_EQ(value, 1);
        // A value set through the store stays what the store reads, whatever the file says.
        store.setSettingInfo(q("G"), q("m"), 7);

        row.change(dir);
        store.getSettingInfo(q("G"), q("n"), value, -1);
        EXPECT_EQ(value, row.expected);
        store.getSettingInfo(q("G"), q("m"), value, -1);
        EXPECT_EQ(value, 7);
    }
}

TEST(SetupReads, SeeAFileCreatedAfterTheStoreWasOpened)
{
    TempDir dir;
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    int value = 0;
    store.getSettingInfo(q("G"), q("n"), value, -1);
    EXPECT_EQ(value, -1);
    dir.write("s.cfg", "[G]\nn = 5\n");
    store.getSettingInfo(q("G"), q("n"), value, -1);
    EXPECT_EQ(value, 5);
}

TEST(SetupReads, SeeWhatAnotherStoreSaved)
{
    TempDir dir;
    dir.write("s.cfg", "[NubeskoPlugin]\nURL = https://h.example/one.png\n");
    SETUP_SET_Manager fetch(q(dir.path("s.cfg")), false);
    QString url;
    fetch.getSettingInfo(q("NubeskoPlugin"), q("URL"), url, QString(), false);
    ASSERT_EQ(s(url), "https://h.example/one.png");
    {
        SETUP_SET_Manager other(q(dir.path("s.cfg")), false);
        other.setSettingInfo(q("NubeskoPlugin"), q("URL"), q("https://h.example/two.png"), false);
        ASSERT_TRUE(other.flush()) << s(other.errorString());
    }
    fetch.getSettingInfo(q("NubeskoPlugin"), q("URL"), url, QString(), false);
    EXPECT_EQ(s(url), "https://h.example/two.png");
}

// ---- Reads shared through the process's cache ------------------------------------------------

int readN(const std::string& path)
{
    SETUP_SET_Manager store(q(path), false);
    int value = 0;
    store.getSettingInfo(q("G"), q("n"), value, -1);
    return value;
}

TEST(SetupCache, StoresOfOnePathShareOneRead)
{
    TempDir dir;
    const std::string path = dir.write("s.cfg", "[G]\nn = 1\n");
    ASSERT_TRUE(settle(path));
    SettingsCache& cache = SettingsCache::instance();
    const std::size_t before = cache.fileReads();

    SETUP_SET_Manager first(q(path), false);
    int value = 0;
    first.getSettingInfo(q("G"), q("n"), value, -1);
    EXPECT_EQ(value, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readN(path), 1);
    first.getSettingInfo(q("G"), q("n"), value, -1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(cache.fileReads() - before, 1u);
}

// Each change comes after the file has settled, so only a check against the disk can see it:
// the store opened before it (and its read after it) and the one opened after it both must.
const DiskChange sharedDiskChanges[] = {
    { "rewritten_in_place_same_size", [](TempDir& dir) { dir.write("s.cfg", "[G]\nn = 3\n"); }, 3 },
    { "replaced_by_rename_same_size",
      [](TempDir& dir) {
          dir.write("new.cfg", "[G]\nn = 2\n");
          ASSERT_EQ(::rename(dir.path("new.cfg").c_str(), dir.path("s.cfg").c_str()), 0);
      },
      2 },
    { "removed", [](TempDir& dir) { ASSERT_EQ(::unlink(dir.path("s.cfg").c_str()), 0); }, -1 },
    { "made_unreadable",
      [](TempDir& dir) {
          ASSERT_EQ(::unlink(dir.path("s.cfg").c_str()), 0);
          ASSERT_EQ(::mkfifo(dir.path("s.cfg").c_str(), 0600), 0);
      },
      -1 },
};

TEST(SetupCache, AChangeOnDiskIsSeenByStoresOpenedBeforeAndAfterIt)
{
    for (const DiskChange& row : sharedDiskChanges) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.write("s.cfg", "[G]\nn = 1\n");
        ASSERT_TRUE(settle(path));
        struct stat was {};
        ASSERT_EQ(::stat(path.c_str(), &was), 0);

        SETUP_SET_Manager opened(q(path), false);
        int value = 0;
        opened.getSettingInfo(q("G"), q("n"), value, -1);
        ASSERT_EQ(value, 1);
        SETUP_SET_Manager openedBefore(q(path), false);

        row.change(dir);
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode)) {
            ASSERT_EQ(now.st_size, was.st_size) << "the change must keep the size";
        }

        EXPECT_EQ(readN(path), row.expected);
        openedBefore.getSettingInfo(q("G"), q("n"), value, -1);
        EXPECT_EQ(value, row.expected);
        opened.getSettingInfo(q("G"), q("n"), value, -1);
        EXPECT_EQ(value, row.expected);
        if (std::string(row.name) == "made_unreadable") {
            EXPECT_NE(s(opened.errorString()).find("not a regular file"), std::string::npos)
                << s(opened.errorString());
        }
    }
}

TEST(SetupCache, AStoresSaveIsSeenByAStoreOpenedAfterIt)
{
    TempDir dir;
    const std::string path = dir.write("s.cfg", "[G]\nn = 1\n");
    ASSERT_TRUE(settle(path));
    EXPECT_EQ(readN(path), 1);
    SETUP_SET_Manager reader(q(path), false);
    {
        SETUP_SET_Manager writer(q(path), false);
        writer.setSettingInfo(q("G"), q("n"), 2);
        ASSERT_TRUE(writer.flush()) << s(writer.errorString());
        int value = 0;
        writer.getSettingInfo(q("G"), q("n"), value, -1);
        EXPECT_EQ(value, 2);
    }
    EXPECT_EQ(readN(path), 2);
    int value = 0;
    reader.getSettingInfo(q("G"), q("n"), value, -1);
    EXPECT_EQ(value, 2);

    // Once the new file has settled, it is shared again.
    ASSERT_TRUE(settle(path));
    EXPECT_EQ(readN(path), 2);
    const std::size_t before = SettingsCache::instance().fileReads();
    EXPECT_EQ(readN(path), 2);
    reader.getSettingInfo(q("G"), q("n"), value, -1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(SettingsCache::instance().fileReads(), before);
}

TEST(SetupCache, KeepsOnlyTheLastFewPathsAndNoLargeFile)
{
    TempDir dir;
    const std::size_t files = SettingsCache::capacity + 2;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < files; ++i)
        paths.push_back(dir.write("s" + std::to_string(i) + ".cfg", "[G]\nn = " + std::to_string(i) + "\n"));
    // Lines of a few bytes, so that the parsed file takes far more than the bytes do.
    std::string large = "[G]\nn = 99\n";
    while (large.size() < SettingsCache::maxFootprint / 4)
        large += "# x\n";
    const std::string largePath = dir.write("large.cfg", large);
    ASSERT_TRUE(settle(largePath));
    for (const std::string& path : paths)
        ASSERT_TRUE(settle(path));

    SettingsCache& cache = SettingsCache::instance();
    for (std::size_t i = 0; i < files; ++i)
        EXPECT_EQ(readN(paths[i]), int(i));
    EXPECT_EQ(cache.size(), SettingsCache::capacity);

    // The last ones used are kept, the first ones were let go.
    std::size_t before = cache.fileReads();
    for (std::size_t i = files - SettingsCache::capacity; i < files; ++i)
        EXPECT_EQ(readN(paths[i]), int(i));
    EXPECT_EQ(cache.fileReads(), before);
    EXPECT_EQ(readN(paths[0]), 0);
    EXPECT_EQ(cache.fileReads(), before + 1);
    EXPECT_EQ(cache.size(), SettingsCache::capacity);

    before = cache.fileReads();
    EXPECT_EQ(readN(largePath), 99);
    EXPECT_EQ(readN(largePath), 99);
    EXPECT_EQ(cache.fileReads(), before + 2);
    // Still kept: the path used just before the large file.
    EXPECT_EQ(readN(paths[0]), 0);
    EXPECT_EQ(cache.fileReads(), before + 2);
}

// ---- Writes ----------------------------------------------------------------------------------

// The settings screen's save: the four keys it writes, in its order.
void saveAsTheSettingsScreenDoes(SETUP_SET_Manager& store, bool activated, const char* updateOnly,
                                 int updateTime, int positionY)
{
    const QString group = q("NubeskoPlugin");
    store.setSettingInfo(group, q("Activated"), activated);
    store.setSettingInfo(group, q("UPDonluwiev"), q(updateOnly), false);
    store.setSettingInfo(group, q("UpdateTime"), updateTime);
    store.setSettingInfo(group, q("PositionY"), positionY);
}

TEST(SetupWrites, OtherLinesAreKeptByteForByte)
{
    TempDir dir;
    dir.write("s.cfg",
              "# Nubesko\r\n"
              "\r\n"
              "[NubeskoPlugin]\r\n"
              "URL = https://example.invalid/minsk/2.png\r\n"
              "  Activated=yes   \r\n"
              "; picture size\r\n"
              "SizeW = 100\n"
              "UpdateTime = 30\r\n"
              "\r\n"
              "; the next group is someone else's\r\n"
              "[Other]\r\n"
              "PositionY = 1\r\n");
    {
        SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
        saveAsTheSettingsScreenDoes(store, false, "1", 120, 75);
        ASSERT_TRUE(store.flush()) << s(store.errorString());
    }
    EXPECT_EQ(dir.read("s.cfg"),
              "# Nubesko\r\n"
              "\r\n"
              "[NubeskoPlugin]\r\n"
              "URL = https://example.invalid/minsk/2.png\r\n"
              "  Activated=no   \r\n"
              "; picture size\r\n"
              "SizeW = 100\n"
              "UpdateTime = 120\r\n"
              "UPDonluwiev = 1\r\n"
              "PositionY = 75\r\n"
              "\r\n"
              "; the next group is someone else's\r\n"
              "[Other]\r\n"
              "PositionY = 1\r\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string> { ".s.cfg.lock", "s.cfg" }));
}

TEST(SetupWrites, NewFileAndNewGroup)
{
    TempDir dir;
    {
        SETUP_SET_Manager store(q(dir.path("new.cfg")), false);
        saveAsTheSettingsScreenDoes(store, true, "0", 60, 90);
        ASSERT_TRUE(store.flush()) << s(store.errorString());
    }
    EXPECT_EQ(dir.read("new.cfg"),
              "[NubeskoPlugin]\n"
              "Activated = true\n"
              "UPDonluwiev = 0\n"
              "UpdateTime = 60\n"
              "PositionY = 90\n");
    EXPECT_EQ(dir.mode("new.cfg"), 0644u);

    dir.write("other.cfg", "[A]\nk = v");
    {
        SETUP_SET_Manager store(q(dir.path("other.cfg")), false);
        store.setSettingInfo(q("B"), q("n"), -5);
        ASSERT_TRUE(store.flush()) << s(store.errorString());
    }
    EXPECT_EQ(dir.read("other.cfg"), "[A]\nk = v\n\n[B]\nn = -5\n");
}

TEST(SetupWrites, MergesWithAChangeMadeOnDiskMeanwhile)
{
    TempDir dir;
    dir.write("s.cfg", "[NubeskoPlugin]\nSizeW = 200\nUpdateTime = 60\n");
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);

    // Someone else edits the file while the store is open.
    dir.write("s.cfg", "# edited\n[NubeskoPlugin]\nSizeW = 100\nUpdateTime = 60\n[Extra]\nx = 1\n");

    store.setSettingInfo(q("NubeskoPlugin"), q("UpdateTime"), 15);
    ASSERT_TRUE(store.flush()) << s(store.errorString());
    EXPECT_EQ(dir.read("s.cfg"),
              "# edited\n[NubeskoPlugin]\nSizeW = 100\nUpdateTime = 15\n[Extra]\nx = 1\n");

    // The store now reads the merged file, the other party's change included.
    int value = 0;
    store.getSettingInfo(q("NubeskoPlugin"), q("SizeW"), value, -1);
    EXPECT_EQ(value, 100);
    store.getSettingInfo(q("Extra"), q("x"), value, -1);
    EXPECT_EQ(value, 1);
}

TEST(SetupWrites, AFlushWritesOnlyWhatWasSetSinceTheLastOne)
{
    TempDir dir;
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    store.setSettingInfo(q("G"), q("a"), 1);
    ASSERT_TRUE(store.flush());

    dir.write("s.cfg", "[G]\na = 2\n");
    store.setSettingInfo(q("G"), q("b"), 3);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(dir.read("s.cfg"), "[G]\na = 2\nb = 3\n");

    // Nothing pending: nothing written, but the store catches up with the file.
    dir.write("s.cfg", "[G]\na = 4\n");
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(dir.read("s.cfg"), "[G]\na = 4\n");
    int value = 0;
    store.getSettingInfo(q("G"), q("a"), value, -1);
    EXPECT_EQ(value, 4);
}

TEST(SetupWrites, TextOneAndZeroReadBackAsIntegers)
{
    TempDir dir;
    for (const char* text : { "1", "0" }) {
        {
            SETUP_SET_Manager screen(q(dir.path("s.cfg")), false);
            screen.setSettingInfo(q("NubeskoPlugin"), q("UPDonluwiev"), q(text), false);
            ASSERT_TRUE(screen.flush());
        }
        SETUP_SET_Manager reader(q(dir.path("s.cfg")), false);
        int value = -1;
        reader.getSettingInfo(q("NubeskoPlugin"), q("UPDonluwiev"), value, 0);
        EXPECT_EQ(value, text[0] - '0');
    }
}

TEST(SetupWrites, EveryFormRoundTrips)
{
    TempDir dir;
    {
        SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
        store.setSettingInfo(q("G"), q("on"), true);
        store.setSettingInfo(q("G"), q("off"), false);
        store.setSettingInfo(q("G"), q("min"), int(-2147483647 - 1));
        store.setSettingInfo(q("G"), q("max"), 2147483647);
        store.setSettingInfo(q("G"), q("text"), q("a = b ; # [c] Мінск"), false);
        store.setSettingInfo(q("G"), q("empty"), q(""), false);
        store.setSettingInfo(q("G"), q("null"), QString(), false);
        ASSERT_TRUE(store.flush()) << s(store.errorString());
    }
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    bool b = false;
    int i = 0;
    QString t;
    store.getSettingInfo(q("G"), q("on"), b, false);
    EXPECT_TRUE(b);
    store.getSettingInfo(q("G"), q("off"), b, true);
    EXPECT_FALSE(b);
    store.getSettingInfo(q("G"), q("min"), i, 0);
    EXPECT_EQ(i, -2147483647 - 1);
    store.getSettingInfo(q("G"), q("max"), i, 0);
    EXPECT_EQ(i, 2147483647);
    store.getSettingInfo(q("G"), q("text"), t, QString(), false);
    EXPECT_EQ(s(t), "a = b ; # [c] Мінск");
    for (const char* key : { "empty", "null" }) {
        store.getSettingInfo(q("G"), q(key), t, QString(), false);
        EXPECT_TRUE(t.isEmpty() && !t.isNull()) << key;
    }
}

TEST(SetupWrites, BoolKeepsTheFilesSpelling)
{
    TempDir dir;
    dir.write("s.cfg", "[G]\na = yes\nb = 1\nc = Off\nd = junk\n");
    {
        SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
        for (const char* key : { "a", "b", "c", "d" })
            store.setSettingInfo(q("G"), q(key), key[0] == 'c');
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(dir.read("s.cfg"), "[G]\na = no\nb = 0\nc = on\nd = false\n");
}

TEST(SetupWrites, ReadsSeeValuesNotYetFlushed)
{
    TempDir dir;
    dir.write("s.cfg", "[G]\nn = 1\n");
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    store.setSettingInfo(q("G"), q("n"), 2);
    store.setSettingInfo(q("G"), q("n"), 3);
    int value = 0;
    store.getSettingInfo(q("G"), q("n"), value, -1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(dir.read("s.cfg"), "[G]\nn = 1\n");
}

TEST(SetupWrites, DestroyedWithoutFlushWritesNothing)
{
    TempDir dir;
    const std::string before = "[G]\r\nn = 1\r\n";
    dir.write("s.cfg", before);
    {
        auto store = std::make_unique<SETUP_SET_Manager>(q(dir.path("s.cfg")), false);
        saveAsTheSettingsScreenDoes(*store, false, "1", 5, 5);
        store->setSettingInfo(q("G"), q("n"), 2);
    }
    {
        SETUP_SET_Manager store(q(dir.path("none.cfg")), false);
        store.setSettingInfo(q("G"), q("n"), 2);
    }
    EXPECT_EQ(dir.read("s.cfg"), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string> { "s.cfg" });
}

TEST(SetupWrites, ValuesThatCannotReadBackFailTheFlushAndWriteNothing)
{
    TempDir dir;
    dir.write("s.cfg", "[G]\nk = 1\n");
    struct Bad
    {
        const char* group;
        const char* key;
        const char* value;
    };
    const Bad bad[] = {
        { "G", "k", "line\n[Evil]\nx = 1" },
        { "G", "k", "ends in blank " },
        { "G", "a=b", "v" },
        { "G", "#k", "v" },
        { "G", "", "v" },
        { "G\n", "k", "v" },
    };
    for (const Bad& b : bad) {
        SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
        store.setSettingInfo(q("G"), q("good"), 1);
        store.setSettingInfo(q(b.group), q(b.key), q(b.value), false);
        EXPECT_FALSE(store.flush()) << b.key << " = " << b.value;
        EXPECT_NE(s(store.errorString()).find("cannot be stored"), std::string::npos)
            << s(store.errorString());
        EXPECT_EQ(dir.read("s.cfg"), "[G]\nk = 1\n");
    }
}

// ---- Failures leave the old file ---------------------------------------------------------------

// A store with a change pending on dir/s.cfg whose flush is expected to fail; after the
// failure the old file must be whole and no temporary file left in dir (the save lock's file
// may be, when the failure came after it was made).
void expectFailedFlushKeepsOldFile(TempDir& dir, const std::string& subdir, SETUP_SET_Manager& store)
{
    const std::string name = subdir.empty() ? "s.cfg" : subdir + "/s.cfg";
    const std::string before = dir.read(name);
    EXPECT_FALSE(store.flush());
    const std::string error = s(store.errorString());
    EXPECT_NE(error.find(dir.path(name)), std::string::npos) << error;
    EXPECT_EQ(dir.read(name), before);
    std::vector<std::string> entries = dir.entries(subdir);
    entries.erase(std::remove(entries.begin(), entries.end(), ".s.cfg.lock"), entries.end());
    EXPECT_EQ(entries, std::vector<std::string> { "s.cfg" });
}

TEST(SetupFailures, ReadOnlyDirectory)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root; see DiskFull for a failure that does";
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.path("ro").c_str(), 0700), 0);
    dir.write("ro/s.cfg", "[G]\nn = 1\n");
    ASSERT_EQ(::chmod(dir.path("ro").c_str(), 0555), 0);

    SETUP_SET_Manager store(q(dir.path("ro/s.cfg")), false);
    store.setSettingInfo(q("G"), q("n"), 2);
    expectFailedFlushKeepsOldFile(dir, "ro", store);
    // The first thing a save makes in the directory is its lock file.
    EXPECT_NE(s(store.errorString()).find("cannot create the lock file"), std::string::npos)
        << s(store.errorString());

    // The value stays pending: once the directory is writable again, it goes out.
    ASSERT_EQ(::chmod(dir.path("ro").c_str(), 0755), 0);
    ASSERT_TRUE(store.flush()) << s(store.errorString());
    EXPECT_EQ(dir.read("ro/s.cfg"), "[G]\nn = 2\n");
}

TEST(SetupFailures, DiskFull)
{
    // A file size limit makes write() fail part-way through as a full disk does, for root too.
    TempDir dir;
    const std::string before = "[G]\nn = 1\n";
    dir.write("s.cfg", before);
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    store.setSettingInfo(q("G"), q("long"), q(std::string(4096, 'x')), false);

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1024;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = store.flush();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(s(store.errorString()).find("cannot write"), std::string::npos) << s(store.errorString());
    EXPECT_EQ(dir.read("s.cfg"), before);
    EXPECT_EQ(dir.entries(), (std::vector<std::string> { ".s.cfg.lock", "s.cfg" }));
}

TEST(SetupFailures, DirectoryNotFlushedAfterTheRenameIsOnlyAWarning)
{
    // Without read permission on the directory the file is still replaced (write and search
    // suffice), but the directory cannot be opened for its fsync. Permissions do not stop
    // root, so root flushes in a child that runs as another user.
    if (::geteuid() == 0 && !canActAsOtherUsers())
        GTEST_SKIP() << "root without its capabilities can neither pass permissions nor become another user";
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.path("wx").c_str(), 0700), 0);
    dir.write("wx/s.cfg", "[G]\nn = 1\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const char* name : { "", "wx", "wx/s.cfg" })
            ASSERT_EQ(::chown(dir.path(name).c_str(), 65534, 65534), 0) << name;
    }
    ASSERT_EQ(::chmod(dir.path("wx").c_str(), 0300), 0);

    auto flushTwice = [&]() -> int {
        SETUP_SET_Manager store(q(dir.path("wx/s.cfg")), false);
        store.setSettingInfo(q("G"), q("n"), 2);
        if (!store.flush())
            return 1;
        if (s(store.errorString()).find("saved, but cannot open its directory") == std::string::npos)
            return 2;
        // Nothing stayed pending: the next flush writes nothing, so it succeeds cleanly.
        if (!store.flush() || !store.errorString().isEmpty())
            return 3;
        return 0;
    };
    int result = -1;
    if (!root) {
        result = flushTwice();
    } else {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                _exit(4);
            _exit(flushTwice());
        }
        ASSERT_GT(child, 0);
        int status = 0;
        bool ended = false;
        for (int waited = 0; !ended && waited < 10000; waited += 10) {
            ended = ::waitpid(child, &status, WNOHANG) == child;
            if (!ended)
                ::usleep(10 * 1000);
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
    }
    EXPECT_EQ(result, 0) << "1: flush failed, 2: no warning, 3: values stayed pending, 4: setuid failed";
    EXPECT_EQ(dir.read("wx/s.cfg"), "[G]\nn = 2\n");
}

TEST(SetupFailures, MissingDirectoryIsNotCreated)
{
    TempDir dir;
    SETUP_SET_Manager store(q(dir.path("setup/s.cfg")), false);
    store.setSettingInfo(q("G"), q("n"), 2);
    EXPECT_FALSE(store.flush());
    EXPECT_NE(s(store.errorString()).find(dir.path("setup/s.cfg")), std::string::npos);
    EXPECT_FALSE(dir.exists("setup"));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SetupFailures, DirectoryThatIsAFile)
{
    TempDir dir;
    dir.write("plain", "not a directory\n");
    SETUP_SET_Manager store(q(dir.path("plain/s.cfg")), false);
    store.setSettingInfo(q("G"), q("n"), 2);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.errorString().isEmpty());
    EXPECT_EQ(dir.read("plain"), "not a directory\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string> { "plain" });
}

TEST(SetupFailures, FileTooLargeIsNotRewritten)
{
    TempDir dir;
    std::string big(1024 * 1024 + 1, '\n');
    big.replace(0, 4, "[G]\n");
    dir.write("s.cfg", big);
    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    EXPECT_NE(s(store.errorString()).find("1 MiB"), std::string::npos);
    store.setSettingInfo(q("G"), q("n"), 2);
    expectFailedFlushKeepsOldFile(dir, std::string(), store);
    EXPECT_NE(s(store.errorString()).find("not rewritten"), std::string::npos);
}

// ---- Saves from several processes, and saves cut short ------------------------------------------

// A forked child, ended with the test whatever way the test leaves. Its end is seen through a
// process descriptor, so a wait lasts as long as the child and no longer.
struct Child
{
    pid_t pid { -1 };
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Waits at most timeoutMs for the child to end (it is killed after that, when the object
    // goes): its exit status, or -1 when it did not exit by itself in time.
    int wait(int timeoutMs = 60000)
    {
        const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0)
            return -1;
        pollfd ended { pidfd, POLLIN, 0 };
        int ready;
        while ((ready = ::poll(&ended, 1, scaledTimeout(timeoutMs))) < 0 && errno == EINTR) {
        }
        ::close(pidfd);
        int status = 0;
        if (ready != 1 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// What lies beside s.cfg besides the file itself and its lock file.
std::vector<std::string> leftovers(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const std::string& name : dir.entries()) {
        if (name != "s.cfg" && name != ".s.cfg.lock")
            names.push_back(name);
    }
    return names;
}

// A save removes what a killed save left ("s.cfg.partial-" and the file's own inode, ours,
// unlocked) and nothing a user could have put there: files of that look with another inode,
// and the ".s.cfg.XXXXXX" form that earlier versions' saves left, which nothing tells from a
// user's file of that name.
TEST(SetupSaves, ASaveRemovesAKilledSavesTemporaryAndNoFileOfTheUsers)
{
    TempDir dir;
    dir.write("s.cfg", "[G]\nn = 1\n");
    auto underItsOwnInode = [&](const std::string& made) {
        struct stat info {};
        EXPECT_EQ(::lstat(dir.path(made).c_str(), &info), 0);
        const std::string named = "s.cfg.partial-" + std::to_string((unsigned long long)info.st_ino);
        EXPECT_EQ(::rename(dir.path(made).c_str(), dir.path(named).c_str()), 0);
        return named;
    };
    dir.write("killed", "[G]\nn = half");
    const std::string killed = underItsOwnInode("killed");
    const char* const kept[] = {
        ".s.cfg.Ab12Z9",         // the form earlier versions' saves made
        ".s.cfg.zzzzzz",
        "s.cfg.partial-1",       // digits, but not its own inode
        "s.cfg.partial-Ab12Z9",  // letters: a writer that was killed before it took its name
        ".other.cfg.Ab12Z9",     // another file's
        "s.cfg.Ab12Z9",
    };
    for (const char* name : kept)
        dir.write(name, "the user's own");
    ASSERT_EQ(::mkdir(dir.path("dir").c_str(), 0700), 0);
    const std::string directory = underItsOwnInode("dir");

    SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
    store.setSettingInfo(q("G"), q("n"), 2);
    ASSERT_TRUE(store.flush()) << s(store.errorString());
    EXPECT_EQ(dir.read("s.cfg"), "[G]\nn = 2\n");
    EXPECT_FALSE(dir.exists(killed)) << "a killed save's temporary stayed";
    for (const char* name : kept)
        EXPECT_EQ(dir.read(name), "the user's own") << name;
    EXPECT_TRUE(dir.exists(directory));
}

TEST(SetupSaves, AKilledSaveLeavesTheFileWholeAndAtMostOneTemporary)
{
    // A child saves without pause and is killed at some moment of a save: after one to three
    // complete saves and a spin of varying length. The padding makes a save write 64 KiB, so
    // that the temporary file lives long enough to be hit often.
    TempDir dir;
    const std::string padding(64 * 1024, 'p');
    auto content = [&](long n) { return "[G]\nn = " + std::to_string(n) + "\npad = " + padding + "\n"; };
    dir.write("s.cfg", content(0));
    const QString path = q(dir.path("s.cfg"));
    std::mt19937 random(20261218);
    long last = 0;
    int roundsWithALeftover = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        Child saver;
        saver.pid = ::fork();
        ASSERT_GE(saver.pid, 0);
        if (saver.pid == 0) {
            ::close(progress[0]);
            for (long n = last + 1;; ++n) {
                SETUP_SET_Manager store(path, false);
                store.setSettingInfo(q("G"), q("n"), int(n));
                if (!store.flush())
                    _exit(1);
                const char saved = 1;
                if (::write(progress[1], &saved, 1) != 1)
                    _exit(2);
            }
        }
        ::close(progress[1]);
        const unsigned saves = 1 + random() % 3;
        char saved = 0;
        for (unsigned i = 0; i < saves; ++i)
            ASSERT_EQ(::read(progress[0], &saved, 1), 1) << "the saving child ended: " << saver.wait(1000);
        for (volatile unsigned spin = random() % 100000; spin > 0; spin = spin - 1) {
        }
        ::kill(saver.pid, SIGKILL);
        ::waitpid(saver.pid, nullptr, 0);
        saver.pid = -1;
        ::close(progress[0]);

        // Whole: one of the contents a save wrote, and never older than the one seen before.
        const std::string bytes = dir.read("s.cfg");
        const std::string head = "[G]\nn = ";
        ASSERT_EQ(bytes.compare(0, head.size(), head), 0) << bytes.substr(0, 40);
        const std::string digits = bytes.substr(head.size(), bytes.find('\n', head.size()) - head.size());
        const long n = long(parseInteger(digits, 0, LONG_MAX).value_or(-1));
        ASSERT_EQ(bytes, content(n)) << "the file is torn";
        ASSERT_GE(n, last + long(saves));
        last = n;

        const std::vector<std::string> left = leftovers(dir);
        ASSERT_LE(left.size(), 1u) << left[0] << ", " << left[1];
        roundsWithALeftover += int(left.size());
    }
    // The next save removes what the last killed one left.
    SETUP_SET_Manager store(path, false);
    store.setSettingInfo(q("G"), q("n"), 0);
    ASSERT_TRUE(store.flush()) << s(store.errorString());
    EXPECT_TRUE(leftovers(dir).empty());
    std::printf("%d of 300 kills left a temporary file behind\n", roundsWithALeftover);
}

TEST(SetupSaves, TwoProcessesSavingAtOnceLoseNothing)
{
    // Each writer sets keys of its own, one store and one flush per key, both starting at the
    // same moment: without the save lock each merges into the file as it read it, and the
    // later rename drops the other's key.
    TempDir dir;
    dir.write("s.cfg", "[W]\n");
    const QString path = q(dir.path("s.cfg"));
    const int rounds = 200;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    Child writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w].pid = ::fork();
        ASSERT_GE(writers[w].pid, 0);
        if (writers[w].pid == 0) {
            ::close(start[1]);
            char go = 0;
            if (::read(start[0], &go, 1) != 0)
                _exit(3);
            for (int i = 0; i < rounds; ++i) {
                SETUP_SET_Manager store(path, false);
                store.setSettingInfo(q("W"), q((w == 0 ? "a" : "b") + std::to_string(i)), i);
                if (!store.flush())
                    _exit(1);
            }
            _exit(0);
        }
    }
    ::close(start[0]);
    ::close(start[1]); // both writers go
    for (Child& writer : writers)
        ASSERT_EQ(writer.wait(), 0) << "a writer's flush failed";

    SETUP_SET_Manager store(path, false);
    int lost = 0;
    for (const char* writer : { "a", "b" }) {
        for (int i = 0; i < rounds; ++i) {
            int value = -1;
            store.getSettingInfo(q("W"), q(writer + std::to_string(i)), value, -1);
            lost += value != i;
        }
    }
    EXPECT_EQ(lost, 0) << "of " << 2 * rounds << " keys";
    EXPECT_TRUE(leftovers(dir).empty());
}

TEST(SetupSaves, AReaderDoesNotWaitForASaveInProgress)
{
    TempDir dir;
    dir.write("s.cfg", "[G]\nn = 1\n");
    // The save lock, held here as a save in progress holds it.
    const int lock = ::open(dir.path(".s.cfg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    Child reader;
    reader.pid = ::fork();
    ASSERT_GE(reader.pid, 0);
    if (reader.pid == 0) {
        SETUP_SET_Manager store(q(dir.path("s.cfg")), false);
        int value = 0;
        store.getSettingInfo(q("G"), q("n"), value, -1);
        _exit(value == 1 ? 0 : 1);
    }
    EXPECT_EQ(reader.wait(10000), 0) << "the read waited for the lock, or read the wrong value";
    ::close(lock);
}

} // namespace
