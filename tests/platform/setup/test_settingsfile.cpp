// The settings file itself: parsing, lookups, in-place changes, value forms and the bounded,
// atomic file I/O that both public classes share.

#include "settingsfile_p.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

namespace {

// ---- Parsing and lookups ---------------------------------------------------------------------

const char* const sampleFile =
    "\xEF\xBB\xBF"
    "orphan = before any group\n"
    "# comment = not a key\r\n"
    "; another = comment\n"
    "\n"
    "[Main]\n"
    "  Name   =   Some value with = inside  \r\n"
    "Count=7\n"
    "Empty =\n"
    "Blank =    \n"
    "Dup = first\n"
    "no equals sign here\n"
    "= no key\n"
    "[ Spaced ]\n"
    "k = spaced\n"
    "[Other]\n"
    "Dup = other group\n"
    "[Main]\n"
    "Dup = last\n"
    "Hash = #not a comment ;nor this\n"
    "Tail = no newline at end";

struct LookupCase
{
    const char* name;
    const char* group;
    const char* key;
    // Null and "" mean different things here: no such key, or a key whose value is empty.
    const char* expected;  // nullptr: not found
};

// The cases fix how a line is read: the first equals sign ends the key, blanks around key and
// value are dropped, and comment signs count only at the start of a line. Sections with the same
// name act as one group, so Dup in the second [Main] overrides the one in the first.
const LookupCase lookupCases[] = {
    { "blanks_around_key_and_value_ignored", "Main", "Name", "Some value with = inside" },
    { "no_blanks_at_all", "Main", "Count", "7" },
    { "empty_value_is_found_and_empty", "Main", "Empty", "" },
    { "only_blanks_is_empty", "Main", "Blank", "" },
    { "duplicate_last_wins_across_sections", "Main", "Dup", "last" },
    { "same_key_in_another_group", "Other", "Dup", "other group" },
    { "group_name_trimmed", "Spaced", "k", "spaced" },
    { "hash_inside_value_kept", "Main", "Hash", "#not a comment ;nor this" },
    { "last_line_without_newline", "Main", "Tail", "no newline at end" },
    { "key_before_any_group_unreadable", "", "orphan", nullptr },
    { "commented_key_absent", "", "# comment", nullptr },
    { "commented_key_absent_in_group", "Main", "comment", nullptr },
    { "line_without_equals_is_no_key", "Main", "no equals sign here", nullptr },
    { "keys_are_case_sensitive", "Main", "name", nullptr },
    { "groups_are_case_sensitive", "main", "Name", nullptr },
    { "missing_group", "Nope", "Name", nullptr },
    { "missing_key", "Main", "Nope", nullptr },
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsWhatTheFileSays)
{
    SettingsFile file;
    file.parse(sampleFile);
    const LookupCase& c = GetParam();
    const auto value = file.value(c.group, c.key);
    if (c.expected) {
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.expected);
    } else {
        // The message dereferences value only when the check fails, which is just when it holds
        // something.
        EXPECT_FALSE(value.has_value()) << *value;
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SettingsFile, Lookup, testing::ValuesIn(lookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, ParseThenWriteGivesTheSameBytes)
{
    // The inputs cover what a tidy writer would change: a byte order mark, mixed line endings,
    // trailing empty lines and a last line without a newline. Parsing has to keep all of them.
    for (const char* bytes : { sampleFile, "", "\n", "\r\n\r\n", "a", "[G]\r\nk=v", "x\n\n\n" }) {
        SettingsFile file;
        file.parse(bytes);
        EXPECT_EQ(file.toBytes(), bytes);
    }
}

TEST(SettingsFile, ByteOrderMarkIsNotPartOfTheFirstLine)
{
    SettingsFile file;
    // The mark stands directly before a group header here. If it were taken as part of the line,
    // [G] would not start with its bracket, and k would belong to no group.
    file.parse("\xEF\xBB\xBF[G]\nk = v\n");
    EXPECT_EQ(file.value("G", "k").value_or("?"), "v");
}

// ---- Changes ---------------------------------------------------------------------------------

struct ChangeCase
{
    const char* name;
    const char* before;
    const char* group;
    const char* key;
    const char* value;
    const char* after;
};

// A replacement swaps only the bytes of the old value, so "k =" becomes "k =v" without a blank. A
// new key is written as "key = value" after the last key of the group's last section, or right
// after the header if that section has none. An unfinished last line first gets a line break, and
// a new group is set off by an empty line unless the file is empty.
const ChangeCase changeCases[] = {
    { "value_replaced_in_place_keeping_layout",
      "# top\n[G]\n  a  =  old  \nb = 2\n", "G", "a", "new",
      "# top\n[G]\n  a  =  new  \nb = 2\n" },
    { "crlf_line_keeps_crlf", "[G]\r\na = 1\nb = 2\r\n", "G", "a", "9",
      "[G]\r\na = 9\nb = 2\r\n" },
    { "empty_value_filled", "[G]\nk =\n", "G", "k", "v", "[G]\nk =v\n" },
    { "value_emptied", "[G]\nk = v\n", "G", "k", "", "[G]\nk = \n" },
    { "last_duplicate_replaced", "[G]\nk = 1\n[G]\nk = 2\n", "G", "k", "3",
      "[G]\nk = 1\n[G]\nk = 3\n" },
    { "new_key_after_last_key_of_group_before_next_groups_comment",
      "[G]\na = 1\n\n# about H\n[H]\nx = 1\n", "G", "b", "2",
      "[G]\na = 1\nb = 2\n\n# about H\n[H]\nx = 1\n" },
    { "new_key_in_group_without_keys", "[G]\n[H]\n", "G", "k", "v", "[G]\nk = v\n[H]\n" },
    { "new_key_goes_to_last_section_of_group", "[G]\na = 1\n[H]\n[G]\nb = 2\n", "G", "c", "3",
      "[G]\na = 1\n[H]\n[G]\nb = 2\nc = 3\n" },
    { "new_key_after_last_line_without_newline", "[G]\na = 1", "G", "b", "2",
      "[G]\na = 1\nb = 2\n" },
    { "last_line_ending_in_cr_keeps_it", "[G]\na = 1\r", "G", "b", "2",
      "[G]\na = 1\r\r\nb = 2\n" },
    { "new_group_at_end_after_blank_line", "[G]\na = 1\n", "N", "k", "v",
      "[G]\na = 1\n\n[N]\nk = v\n" },
    { "new_group_in_crlf_file_uses_crlf", "[G]\r\na = 1\r\n", "N", "k", "v",
      "[G]\r\na = 1\r\n\r\n[N]\r\nk = v\r\n" },
    { "new_group_in_empty_file", "", "N", "k", "v", "[N]\nk = v\n" },
    { "orphan_key_is_not_the_groups", "k = orphan\n[G]\n", "G", "k", "v",
      "k = orphan\n[G]\nk = v\n" },
    { "commented_out_key_is_left_alone", "[G]\n#k = old\n", "G", "k", "v",
      "[G]\nk = v\n#k = old\n" },
};

class Change : public testing::TestWithParam<ChangeCase> {};

TEST_P(Change, TouchesOnlyTheKey)
{
    const ChangeCase& c = GetParam();
    SettingsFile file;
    file.parse(c.before);
    file.setValue(c.group, c.key, c.value);
    // Comparing the whole file shows a stray change to any other line, not just to the key.
    EXPECT_EQ(file.toBytes(), c.after);
    // The fallback text keeps an absent key apart from an empty value, which value_emptied
    // expects.
    EXPECT_EQ(file.value(c.group, c.key).value_or("<missing>"), c.value);

    // What was written reads back the same after a fresh parse.
    SettingsFile reread;
    reread.parse(file.toBytes());
    EXPECT_EQ(reread.value(c.group, c.key).value_or("<missing>"), c.value);
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, Change, testing::ValuesIn(changeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, StorableNamesAndValuesReadBackAsWritten)
{
    // Whatever passes the checks must survive a write and a fresh parse unchanged.
    const char* const keys[] = { "k", "Key With Spaces", "a.b-c_d", "ключ", "k]", "k#", "k[" };
    // Storable and unstorable values are mixed on purpose, and the check itself decides which are
    // written. If it came to accept "x ", the blank would be trimmed on reading and the comparison
    // below would fail.
    const char* const values[] = { "", "v", "a = b", "[x]", "#x", ";x", "  ", "x ", "a\nb" };
    for (const char* key : keys) {
        // Brackets and comment signs matter only at the start of a line, so "k]", "k#" and "k["
        // have to pass.
        ASSERT_TRUE(SettingsFile::isStorableKey(key)) << key;
        for (const char* value : values) {
            if (!SettingsFile::isStorableValue(value))
                continue;
            SettingsFile file;
            // Nothing was parsed before, so this also creates the group header.
            file.setValue("G", key, value);
            SettingsFile reread;
            reread.parse(file.toBytes());
            EXPECT_EQ(reread.value("G", key).value_or("<missing>"), value) << key;
        }
    }
}

TEST(SettingsFile, UnstorableNamesAndValuesAreRefused)
{
    // Each of these would read back as something else: an equals sign ends the key early, a
    // leading bracket or comment sign changes the kind of line, outer blanks are trimmed and a
    // line break splits the line. A leading byte order mark is refused too.
    for (const char* key : { "", "a=b", "[k", "#k", ";k", " k", "k ", "k\n", "k\r", "\xEF\xBB\xBFk" })
        EXPECT_FALSE(SettingsFile::isStorableKey(key)) << key;
    // The explicit length is needed: taken as a C string, the literal would end at the zero byte
    // and be the storable key "k".
    EXPECT_FALSE(SettingsFile::isStorableKey(std::string_view("k\0x", 3)));
    for (const char* group : { " G", "G ", "G\n", "G\r\n" })
        EXPECT_FALSE(SettingsFile::isStorableGroup(group)) << group;
    for (const char* value : { " v", "v ", "\t", "a\nb", "a\r" })
        EXPECT_FALSE(SettingsFile::isStorableValue(value)) << value;
}

// ---- Value forms -----------------------------------------------------------------------------

TEST(SettingsFile, ParseInt)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    };
    // Blanks around the number and a leading plus are accepted, but the rest of the text must be
    // digits, so "12abc" and "1 2" fail. The limits of int are tested on both sides: 2147483647
    // passes and 2147483648 is refused, not wrapped or clamped.
    const Case cases[] = {
        { "0", true, 0 },
        { "1", true, 1 },
        { " 42 ", true, 42 },
        { "\t-7", true, -7 },
        { "+5", true, 5 },
        { "007", true, 7 },  // decimal, not octal
        { "2147483647", true, INT_MAX },
        { "-2147483648", true, INT_MIN },
        { "2147483648", false, 0 },
        { "-2147483649", false, 0 },
        { "99999999999999999999999", false, 0 },
        { "", false, 0 },
        { "  ", false, 0 },
        { "-", false, 0 },
        { "abc", false, 0 },
        { "12abc", false, 0 },
        { "1 2", false, 0 },
        { "0x10", false, 0 },
        { "1.5", false, 0 },
        { "--1", false, 0 },
    };
    for (const Case& c : cases) {
        // A marker that none of the cases parses to, so the second check shows that a failed parse
        // leaves the caller's variable alone.
        int out = 12345;
        EXPECT_EQ(SettingsFile::parseInt(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(SettingsFile, ParseBool)
{
    for (const char* text : { "1", "true", "TRUE", "True", "yes", "Yes", "on", "ON", " true " }) {
        // Starts as the opposite of the expected result, so a parser that reports success without
        // storing anything is noticed.
        bool out = false;
        EXPECT_TRUE(SettingsFile::parseBool(text, out)) << text;
        EXPECT_TRUE(out) << text;
    }
    for (const char* text : { "0", "false", "FALSE", "no", "No", "off", "Off" }) {
        bool out = true;
        EXPECT_TRUE(SettingsFile::parseBool(text, out)) << text;
        EXPECT_FALSE(out) << text;
    }
    for (const char* text : { "", "2", "-1", "y", "n", "tru", "truee", "enabled", "01" }) {
        // Stays true after a refusal, so a caller can preset its default in the variable.
        bool out = true;
        EXPECT_FALSE(SettingsFile::parseBool(text, out)) << text;
        EXPECT_TRUE(out) << text;
    }
}

TEST(SettingsFile, BoolKeepsTheSpellingFound)
{
    EXPECT_EQ(SettingsFile::spellBool(true, std::nullopt), "true");
    EXPECT_EQ(SettingsFile::spellBool(false, std::nullopt), "false");
    // The second argument is the text found in the file. Its word pair is kept, but not its
    // capitals: "Yes" turned off becomes "no".
    EXPECT_EQ(SettingsFile::spellBool(false, std::string("Yes")), "no");
    EXPECT_EQ(SettingsFile::spellBool(true, std::string("0")), "1");
    EXPECT_EQ(SettingsFile::spellBool(false, std::string("on")), "off");
    EXPECT_EQ(SettingsFile::spellBool(true, std::string("FALSE")), "true");
    // Text that belongs to no known pair falls back to true and false, as an absent value does.
    EXPECT_EQ(SettingsFile::spellBool(true, std::string("garbage")), "true");
}

// ---- Files -----------------------------------------------------------------------------------

TEST(SettingsFileIo, MissingFileIsMissingAndEmpty)
{
    TempDir dir;
    SettingsFile file;
    // Filled beforehand to show that loading a missing file discards the old content.
    file.parse("[G]\nk = v\n");
    EXPECT_EQ(file.load(dir.path("nope.cfg")), SettingsFile::LoadStatus::Missing);
    EXPECT_TRUE(file.isEmpty());
}

TEST(SettingsFileIo, FileAtTheSizeBoundLoadsAndOneByteMoreDoesNot)
{
    TempDir dir;
    std::string bytes = "[G]\nk = v\n";
    // The padding follows the last newline, so it forms one long comment line and k stays readable
    // at exactly the maximum size.
    bytes.resize(SettingsFile::maxFileSize, '#');
    dir.write("ok.cfg", bytes);
    dir.write("big.cfg", bytes + "#");

    SettingsFile file;
    EXPECT_EQ(file.load(dir.path("ok.cfg")), SettingsFile::LoadStatus::Loaded);
    EXPECT_EQ(file.value("G", "k").value_or("?"), "v");

    std::string error;
    EXPECT_EQ(file.load(dir.path("big.cfg"), &error), SettingsFile::LoadStatus::Unreadable);
    // The object still held ok.cfg before this load, so a failed load has to clear it as well.
    EXPECT_TRUE(file.isEmpty());
    EXPECT_NE(error.find("big.cfg"), std::string::npos) << error;
    EXPECT_NE(error.find("1 MiB"), std::string::npos) << error;
}

TEST(SettingsFileIo, NonRegularFilesAreUnreadableWithoutBlocking)
{
    TempDir dir;
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a load that
    // blocked would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    SettingsFile file;
    std::string error;
    EXPECT_EQ(file.load(dir.path("fifo"), &error), SettingsFile::LoadStatus::Unreadable);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_EQ(file.load(dir.root(), &error), SettingsFile::LoadStatus::Unreadable);
}

TEST(SettingsFileIo, SaveRefusesToGrowPastTheBound)
{
    TempDir dir;
    dir.write("s.cfg", "[G]\nk = v\n");
    SettingsFile file;
    ASSERT_EQ(file.load(dir.path("s.cfg")), SettingsFile::LoadStatus::Loaded);
    // The value alone is as long as the whole file may be, so with its key and header the result
    // must exceed the bound.
    file.setValue("G", "big", std::string(SettingsFile::maxFileSize, 'x'));
    std::string error;
    EXPECT_FALSE(file.save(dir.path("s.cfg"), &error));
    EXPECT_NE(error.find("1 MiB"), std::string::npos) << error;
    // The refused save must leave the file on disk as it was, although the object in memory
    // already holds the new value.
    EXPECT_EQ(dir.read("s.cfg"), "[G]\nk = v\n");
    // The lock file stays behind even after a refusal, but no temporary file may. The dot sorts
    // before letters, which puts the lock first.
    EXPECT_EQ(dir.entries(), (std::vector<std::string> { ".s.cfg.lock", "s.cfg" }));
}

TEST(SettingsFileIo, SaveKeepsModeBitsAndNewFilesGet0644)
{
    TempDir dir;
    dir.write("old.cfg", "[G]\n");
    // Differs from the 0644 given to new files, so a save that replaced the file without carrying
    // its mode over would show.
    ASSERT_EQ(::chmod(dir.path("old.cfg").c_str(), 0640), 0);
    SettingsFile file;
    ASSERT_EQ(file.load(dir.path("old.cfg")), SettingsFile::LoadStatus::Loaded);
    file.setValue("G", "k", "v");
    ASSERT_TRUE(file.save(dir.path("old.cfg"), nullptr));
    EXPECT_EQ(dir.mode("old.cfg"), 0640u);

    SettingsFile fresh;
    // Missing is no obstacle to saving: the object is empty but usable, and save() creates the
    // file.
    ASSERT_EQ(fresh.load(dir.path("new.cfg")), SettingsFile::LoadStatus::Missing);
    fresh.setValue("G", "k", "v");
    ASSERT_TRUE(fresh.save(dir.path("new.cfg"), nullptr));
    EXPECT_EQ(dir.mode("new.cfg"), 0644u);
    EXPECT_EQ(dir.read("new.cfg"), "[G]\nk = v\n");
}

TEST(SettingsFileIo, SaveThroughASymbolicLinkReplacesTheTarget)
{
    TempDir dir;
    dir.write("real.cfg", "[G]\nk = old\n");
    // The target is relative, so it is resolved from the link's own directory and not from the
    // current one.
    ASSERT_EQ(::symlink("real.cfg", dir.path("link.cfg").c_str()), 0);
    SettingsFile file;
    ASSERT_EQ(file.load(dir.path("link.cfg")), SettingsFile::LoadStatus::Loaded);
    file.setValue("G", "k", "new");
    ASSERT_TRUE(file.save(dir.path("link.cfg"), nullptr));

    struct stat st {};
    // lstat() looks at the link itself; stat() would follow it and could not show whether a
    // regular file had taken its place.
    ASSERT_EQ(::lstat(dir.path("link.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read("real.cfg"), "[G]\nk = new\n");
    // The lock is named after the target, not the link, so saves through either name meet at the
    // same lock file.
    EXPECT_EQ(dir.entries(), (std::vector<std::string> { ".real.cfg.lock", "link.cfg", "real.cfg" }));
}

} // namespace
