// The one command-line parser and the emulator's option table: both spellings of a value,
// mistakes named in one line, the build table behind --build and the screen size.

#include "system/CommandLine.h"
#include "app/Options.h"

#include <NubeskoBuilds.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A row expects either a refusal or a set of values. When error is filled, the test returns before
// it looks at the other expectations, so refused rows leave build and home empty and the sizes 0.
struct OptionsCase
{
    // Becomes the last part of the test's name through the lambda below, so it must be unique
    // among the rows and hold only letters, digits and underscores, as googletest requires.
    const char* name;
    std::vector<std::string> arguments;
    std::string error;      // empty: parses
    std::string build;
    std::string home;
    int width;
    int height;
};

class EmulatorOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(EmulatorOptions, ParseOrNameTheMistake)
{
    const OptionsCase& c = GetParam();
    Options options;
    std::string error;
    const bool parsed = options.parse(c.arguments, &error);
    if (!c.error.empty()) {
        EXPECT_FALSE(parsed);
        // The whole message is compared, so a change of wording in the parser or in an option's
        // own check has to be made in these rows too.
        EXPECT_EQ(error, c.error);
        return;
    }
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(options.build, c.build);
    EXPECT_EQ(options.home, c.home);
    // Without --screen the size comes from the build: gen1 gives 240x320, gen2-r1 gives 320x240.
    // With --screen=100x200 the given size wins, even though --build gen2-r2 comes after it on the
    // line.
    EXPECT_EQ(options.screenWidth, c.width);
    EXPECT_EQ(options.screenHeight, c.height);
}

// A word that follows an option needing a value is taken as it stands, so "--home --info" makes
// the home "--info" rather than setting a flag. Only the first equals sign splits a word:
// "--home=a=b" gives "a=b". Where a message lists the builds, the row takes the list from
// kNubeskoBuildNames, so a new build needs no edit here.
INSTANTIATE_TEST_SUITE_P(
    Emulator, EmulatorOptions,
    ::testing::Values(
        OptionsCase { "value_as_next_word", { "--build", "gen1", "--home", "h" }, "", "gen1", "h", 240, 320 },
        OptionsCase { "value_after_equals", { "--build=gen2-r1", "--home=h" }, "", "gen2-r1", "h", 320, 240 },
        OptionsCase { "value_with_equals_inside", { "--build=gen1", "--home=a=b" }, "", "gen1", "a=b", 240, 320 },
        OptionsCase { "value_looking_like_an_option", { "--build", "gen1", "--home", "--info" }, "", "gen1",
                      "--info", 240, 320 },
        OptionsCase { "screen_overrides_the_build", { "--screen=100x200", "--build", "gen2-r2" }, "", "gen2-r2", "",
                      100, 200 },
        OptionsCase { "unknown_option", { "--build", "gen1", "--frobnicate" }, "unknown option --frobnicate", "", "", 0, 0 },
        OptionsCase { "unknown_option_with_value", { "--frob=1", "--build", "gen1" }, "unknown option --frob", "", "", 0, 0 },
        OptionsCase { "single_dash", { "-x" }, "unknown option -x", "", "", 0, 0 },
        OptionsCase { "stray_word", { "--build", "gen1", "script.txt" }, "unexpected argument script.txt", "", "", 0, 0 },
        OptionsCase { "missing_value", { "--build" }, "option --build needs BUILD", "", "", 0, 0 },
        OptionsCase { "missing_value_at_the_end", { "--build", "gen1", "--script" }, "option --script needs FILE", "", "", 0, 0 },
        OptionsCase { "flag_with_value", { "--build", "gen1", "--info=yes" }, "option --info takes no value", "", "", 0, 0 },
        OptionsCase { "empty_value", { "--build", "gen1", "--home=" }, "--home: needs a value that is not empty", "", "", 0, 0 },
        OptionsCase { "unknown_build", { "--build", "gen9" },
                      "--build: unknown build 'gen9' (" + std::string(kNubeskoBuildNames) + ")", "", "", 0, 0 },
        OptionsCase { "no_build", { "--info" }, "missing --build (" + std::string(kNubeskoBuildNames) + ")", "", "", 0, 0 },
        OptionsCase { "bad_screen", { "--build", "gen1", "--screen", "10x10" },
                      "--screen: '10x10' is not WIDTHxHEIGHT with each side 16 to 4096 pixels", "", "", 0, 0 },
        OptionsCase { "screen_with_a_sign", { "--build", "gen1", "--screen", "+240x320" },
                      "--screen: '+240x320' is not WIDTHxHEIGHT with each side 16 to 4096 pixels", "", "", 0, 0 },
        // The numbers are read as the window's commands read theirs: digits alone, in range.
        OptionsCase { "zoom_zero", { "--build", "gen1", "--zoom", "0" }, "--zoom: '0' is not a zoom from 1 to 4", "", "",
                      0, 0 },
        OptionsCase { "zoom_with_a_blank", { "--build", "gen1", "--zoom", " 2" }, "--zoom: ' 2' is not a zoom from 1 to 4", "", "",
                      0, 0 },
        OptionsCase { "speed_with_a_plus", { "--build", "gen1", "--speed", "+10" }, "--speed: '+10' is not a speed from 1 to 86400", "",
                      "", 0, 0 },
        OptionsCase { "speed_past_a_day", { "--build", "gen1", "--speed", "86401" },
                      "--speed: '86401' is not a speed from 1 to 86400", "", "", 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The parameterized tests register as Emulator/EmulatorOptions, so this plain TEST can share the
// name without mixing two fixture classes in one suite, which googletest refuses.
TEST(EmulatorOptions, HelpAndVersionNeedNoBuild)
{
    for (const char* word : { "--help", "-h", "--version" }) {
        Options options;
        std::string error;
        EXPECT_TRUE(options.parse({ word }, &error)) << word << ": " << error;
        EXPECT_TRUE(options.help || options.version) << word;
    }
}

// Every option of the table is in the manual's options part, with its value's name.
TEST(EmulatorOptions, ManualListsEveryRow)
{
    const std::string text = Options::describeOptions();
    for (const auto& row : Options::table()) {
        // An option that takes a value is looked for with the value's name after it, as in "
        // --build BUILD"; a row whose value is null is looked for by its name alone.
        const std::string shown = std::string("  --") + row.name + (row.value ? std::string(" ") + row.value : "");
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
        // Wrapping can break a help text over several lines, so only its first 20 characters are
        // searched for; a shorter text is used whole.
        EXPECT_NE(text.find(std::string(row.help).substr(0, 20)), std::string::npos) << row.help;
    }
}

// The generated table keeps what the builds need: unique names, a known platform, and the
// screen of their generation.
TEST(BuildTable, EveryBuildHasAPlatformAndAScreen)
{
    std::set<std::string> names;
    std::set<std::string> platforms(std::begin(kNubeskoPlatforms), std::end(kNubeskoPlatforms));
    // Taken by reference because the lookup below is compared by address: it must return the
    // table's own entry, and a copy here would never match.
    for (const NubeskoBuild& build : kNubeskoBuilds) {
        SCOPED_TRACE(build.name);
        // insert() reports false in second when the name is already in the set, so a duplicate
        // fails at its second entry.
        EXPECT_TRUE(names.insert(build.name).second);
        EXPECT_EQ(platforms.count(build.platform), 1u);
        EXPECT_EQ(nubeskoBuild(build.name), &build);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(defaultScreenSize(build.name, &width, &height));
        EXPECT_EQ(width, build.screenWidth);
        // Both orientations have 76800 pixels. With the width already matched to the table, this
        // fixes the height as well: 320 wide must be 240 high.
        EXPECT_EQ(width * height, 240 * 320);
    }
    // A prefix shared by gen2-r1 and gen2-r2 is not a build; the lookup takes full names only.
    EXPECT_EQ(nubeskoBuild("gen2"), nullptr);
}

struct Tool
{
    std::string socket;
    // Collects the values of repeated options: "--hex=00 --hex ff" ends as "00ff", while a second
    // --socket would replace the first.
    std::string hex;
};

const std::vector<CommandLine::Option<Tool>>& toolTable()
{
    // Built on the first call and kept, so the returned reference stays valid. Names are written
    // without their dashes, and the second field is what a missing value is reported with, as in
    // "needs PATH".
    static const std::vector<CommandLine::Option<Tool>> rows = {
        { "socket", "PATH", "where", [](Tool& t, const std::string& v, std::string*) { t.socket = v; return true; } },
        { "hex", "HEX", "bytes", [](Tool& t, const std::string& v, std::string*) { t.hex += v; return true; } },
    };
    return rows;
}

// The qcop tool's shape: options, then positionals, which may look like options.
TEST(CommandLine, PositionalsAfterTheOptions)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Null when the arguments must parse; otherwise the exact message, and the fields after it
        // are not compared.
        const char* error;
        std::string socket;
        std::string hex;
        std::vector<std::string> rest;
    } cases[] = {
        { "options then words", { "--socket", "s", "--hex=00", "--hex", "ff", "CH", "msg(int)", "--hex" }, nullptr, "s",
          "00ff", { "CH", "msg(int)", "--hex" } },
        { "empty value after equals", { "--socket=", "CH", "M" }, nullptr, "", "", { "CH", "M" } },
        { "double dash ends the options", { "--", "--socket", "M" }, nullptr, "", "", { "--socket", "M" } },
        { "a lone dash is a word", { "-", "M" }, nullptr, "", "", { "-", "M" } },
        { "no words", {}, nullptr, "", "", {} },
        { "unknown before the words", { "--sock", "/x", "CH" }, "unknown option --sock", "", "", {} },
        { "missing value", { "--socket" }, "option --socket needs PATH", "", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, since the hex setter appends and would carry bytes over from the
        // case before.
        Tool tool;
        std::vector<std::string> rest;
        std::string error;
        // With AfterOptions the first word that is no option ends the options. In the first case
        // "CH" does so, and the closing "--hex" lands in rest instead of failing for want of a
        // value.
        bool parsed = CommandLine::parse(c.arguments, toolTable(), CommandLine::Positionals::AfterOptions, tool, &rest,
                                         &error);
        if (c.error) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(tool.socket, c.socket);
        EXPECT_EQ(tool.hex, c.hex);
        EXPECT_EQ(rest, c.rest);
    }
}

// Help text stays within 79 columns and keeps every word.
TEST(CommandLine, WrapKeepsWordsWithinTheWidth)
{
    std::string text;
    // The 40 words with their blanks come to 270 characters, so the text cannot fit on one line
    // and has to wrap.
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    const std::string entry = CommandLine::describeEntry("--a-rather-long-option-name VALUE", text);
    size_t start = 0;
    for (size_t end; (end = entry.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << entry;
    // Reading by >> skips line breaks and indentation alike, so the words are compared in order
    // wherever the wrapping put them.
    std::istringstream words(entry);
    std::string word;
    words >> word;
    EXPECT_EQ(word, "--a-rather-long-option-name");
    // Takes VALUE, the second word of the heading, out of the way before the numbered words.
    words >> word;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(words >> word);
        EXPECT_EQ(word, "word" + std::to_string(i));
    }
    // Nothing may follow the last word, which would show a piece written twice.
    EXPECT_FALSE(words >> word);
}

} // namespace
