// ZConfig::readBoolEntry: how isActivated learns whether the plug-in is switched on.

#include "SETUP_SET_Manager.h"
#include "ZConfig.h"
#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

QString q(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }

// Where a row expects the file's value to win, defaultValue is the opposite of expected, so a
// fallback cannot pass. Where it expects the fallback the two are equal.
struct Case
{
    const char* name;
    const char* file;  // nullptr: no file
    bool defaultValue;
    bool expected;
};

const Case cases[] = {
    { "no_file_gives_default_true", nullptr, true, true },
    { "no_file_gives_default_false", nullptr, false, false },
    { "no_group", "[Other]\nActivated = false\n", true, true },
    { "no_key", "[NubeskoPlugin]\nSizeW = 100\n", true, true },
    { "false", "[NubeskoPlugin]\nActivated = false\n", true, false },
    { "zero_crlf", "[NubeskoPlugin]\r\nActivated=0\r\n", true, false },
    { "upper_no", "[NubeskoPlugin]\nActivated = NO\n", true, false },
    { "on", "[NubeskoPlugin]\nActivated = on\n", false, true },
    { "commented_out", "[NubeskoPlugin]\n# Activated = false\n", true, true },
    { "unparsable_gives_default", "[NubeskoPlugin]\nActivated = maybe\n", true, true },
    { "empty_gives_default", "[NubeskoPlugin]\nActivated =\n", false, false },
    { "last_duplicate_wins", "[NubeskoPlugin]\nActivated = no\nActivated = yes\n", false, true },
    { "before_any_group_ignored", "Activated = false\n[NubeskoPlugin]\n", true, true },
};

class ReadBoolEntry : public testing::TestWithParam<Case> {};

TEST_P(ReadBoolEntry, ValueOrDefault)
{
    TempDir dir;
    const Case& c = GetParam();
    // With a null file nothing is written, so ZConfig gets a path at which this test has put no
    // file.
    if (c.file)
        dir.write("plg.cfg", c.file);
    ZConfig config(q(dir.path("plg.cfg")), false);
    EXPECT_EQ(config.readBoolEntry(q("NubeskoPlugin"), q("Activated"), c.defaultValue), c.expected);
}

// The case names become test names, for which googletest takes only letters, digits and
// underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(ZConfig, ReadBoolEntry, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZConfig, ReadsWhatTheStoreWrote)
{
    TempDir dir;
    // Both passes use one file: the second finds false stored and has to replace it with true.
    for (bool activated : { false, true }) {
        {
            // The inner block destroys the store before ZConfig opens the file, so the two never
            // hold it together.
            SETUP_SET_Manager store(q(dir.path("plg.cfg")), false);
            store.setSettingInfo(q("NubeskoPlugin"), q("Activated"), activated);
            ASSERT_TRUE(store.flush());
        }
        ZConfig config(q(dir.path("plg.cfg")), false);
        // The default is the negated value, so a missed key fails in both passes.
        EXPECT_EQ(config.readBoolEntry(q("NubeskoPlugin"), q("Activated"), !activated), activated);
    }
}

TEST(ZConfig, ReadsTheFileOnceAtConstruction)
{
    TempDir dir;
    dir.write("plg.cfg", "[NubeskoPlugin]\nActivated = false\n");
    ZConfig config(q(dir.path("plg.cfg")), false);
    dir.write("plg.cfg", "[NubeskoPlugin]\nActivated = true\n");
    // Reading the file again would give true, and so would the default; only the value loaded by
    // the constructor gives false.
    EXPECT_FALSE(config.readBoolEntry(q("NubeskoPlugin"), q("Activated"), true));
}

} // namespace
