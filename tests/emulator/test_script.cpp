// The script language without running the emulator: every command's good and bad argument
// forms as the parser takes or names them, and wait-file's rule for a finished file.

#include "screen/PhoneKeys.h"
#include "commands/CommandRegistry.h"
#include "commands/EmulatorCommands.h"
#include "commands/WaitFile.h"
#include "system/FileWatch.h"
#include "tempdir.h"

#include <PrivateTmp.h>

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace {

// What a parsed command means, in one line: its name, then each field that differs from a
// default-made command, so that a row states everything the parser filled in.
std::string meaning(const Command& c)
{
    // Lower-case digits fix the form of the data field: the row that gives a payload as 0A must
    // expect data=0a.
    static const char* const digits = "0123456789abcdef";
    // A command without words prints as "?", so the first word is not read from an empty list when
    // a failure message describes such a command.
    std::string text = c.words.empty() ? "?" : c.words[0];
    // Each field brings its own leading blank, so a bare command ends without one. The order of
    // the checks below is the order a row must write its fields in, such as ms before path and
    // channel before message before data.
    auto add = [&text](const std::string& field) { text += " " + field; };
    // Zero prints nothing, so "advance 0s" has the plain meaning "advance"; a row cannot tell a
    // zero duration from one that was not set.
    if (c.durationMs)
        add("ms=" + std::to_string(c.durationMs));
    // on and off are two separate flags, which gives lcd its third state: "lcd dim" sets neither
    // and reads just "lcd". For focus and edit-mode the bare name stands for off, and for
    // expect-plugin it stands for none.
    if (c.on)
        add("on");
    if (c.off)
        add("off");
    // The key is a pointer, null for a command that names no key, so it must be tested before its
    // name is read.
    if (c.key)
        add(std::string("key=") + c.key->name);
    // One non-zero coordinate is enough to print both. A move to 0,0 would print as "move" alone,
    // so a row for it could not show that the coordinates were read.
    if (c.x || c.y)
        add("at=" + std::to_string(c.x) + "," + std::to_string(c.y));
    if (c.tolerance)
        add("tolerance=" + std::to_string(c.tolerance));
    // An empty path is a meaning of its own for language: "language -" leaves it empty and so
    // reads just "language".
    if (!c.path.empty())
        add("path=" + c.path);
    if (c.contains)
        add("contains");
    if (!c.text.empty())
        add("text=" + c.text);
    if (!c.channel.empty())
        add("channel=" + c.channel);
    if (!c.message.empty())
        add("message=" + c.message);
    // This flag separates a payload that must be empty from one that does not matter:
    // "expect-message c m -" prints with-data and no data, while "expect-message c m" prints
    // neither.
    if (c.withData)
        add("with-data");
    if (c.data.size()) {
        std::string hex;
        for (uint i = 0; i < c.data.size(); ++i) {
            // Plain char may be signed. Without the cast a byte of ff would become -1, and the
            // shift below would index before the start of digits.
            const unsigned char byte = static_cast<unsigned char>(c.data[int(i)]);
            // The high half goes first, so the byte 4e gives digits[4] and then digits[14], which
            // reads "4e".
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        add("data=" + hex);
    }
    return text;
}

// One row of the table: a script line and either what it means or why it is refused. A good row
// leaves error null and a refused row leaves meaning null; the test picks its branch by meaning
// alone.
struct LineCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* name;
    const char* line;
    const char* meaning;   // null: the line is refused
    // Must be set wherever meaning is null, because the refusal branch searches for it without
    // testing it first.
    const char* error;     // what the refusal says (a part of it)
};

// The row that needs this file spells the path out in its line and in its error text, and the test
// finds that row by searching for this constant. Change the path in all of these places together.
const char* const kPlainFile = "/tmp/plain-file";

// Carries one row into each run of the test. The plain file is made once for the whole suite;
// registry, command and error text are made anew for each row, so rows do not depend on their
// order.
class ScriptLine : public ::testing::TestWithParam<LineCase>
{
protected:
    static void SetUpTestSuite()
    {
        // An output file's directory must be there; a file where a directory should be is
        // refused. Made only in a /tmp of the test program's own: in the shared one the name
        // could be anyone's (the rows that need it are skipped there).
        if (currentTmpIsolation() == TmpIsolation::Private) {
            // Only the file's presence matters, so it stays empty and is closed at once. O_TRUNC
            // without O_EXCL accepts a file left by an earlier run, and O_NOFOLLOW makes the open
            // fail if the name is a symbolic link.
            const int fd = open(kPlainFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                close(fd);
        }
    }
};

TEST_P(ScriptLine, ParsesOrNamesTheMistake)
{
    const LineCase& c = GetParam();
    // The search is for the plain file's path, not for /tmp, so rows such as "screenshot
    // /tmp/shot.png" still run in a shared /tmp. GTEST_SKIP returns from the test body, so nothing
    // below runs for a skipped row.
    if (std::string(c.line).find(kPlainFile) != std::string::npos && currentTmpIsolation() != TmpIsolation::Private)
        GTEST_SKIP() << "needs a /tmp of the test program's own";
    CommandRegistry registry;
    // Fills the registry with the command table. It has to come before parse, which looks the
    // line's first word up there; an empty registry would know none of the commands.
    EmulatorCommands::describe(registry);
    Command command;
    std::string error;
    const bool parsed = registry.parse(c.line, &command, &error);
    // A null meaning marks a line that must be refused. If it parses all the same, the message
    // shows what the parser made of it.
    if (!c.meaning) {
        EXPECT_FALSE(parsed) << c.line << " parsed as " << meaning(command);
        // Only a part of the error has to match, so a row can stop early: "unknown key 'enter'
        // (up, down" leaves out the rest of the key list, and several qcop rows check no more than
        // the "qcop: " in front.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
        // Leaves before the checks for good lines, where the null meaning would be compared with a
        // string.
        return;
    }
    // Asserts instead of expecting, because the fields of a refused line say nothing; the parser's
    // error is printed as the reason.
    ASSERT_TRUE(parsed) << c.line << ": " << error;
    EXPECT_EQ(meaning(command), c.meaning) << c.line;
}

// Limits come in pairs, the last value taken and the first refused: 87840h is 3660 days or
// 316224000000 ms and passes, 87841h does not; 5m passes as a timeout, 5m1ms does not; tolerance
// ends at 255 and coordinates at 4096 either way. Data rows show the byte layout: --qstring N
// gives 00000002, the text's length in bytes, then 004e, its one UTF-16 unit; 'm(int,bool)' with 7
// and true gives 00000007 and then 01. The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Script, ScriptLine,
    ::testing::Values(
        // Words, as a shell splits them.
        LineCase { "single_quotes_keep_blanks", "expect-file f 'a  b'", "expect-file path=f text=a  b", nullptr },
        LineCase { "double_quotes_let_a_backslash_escape", "expect-file f \"say \\\"hi\\\"\"",
                   "expect-file path=f text=say \"hi\"", nullptr },
        LineCase { "backslash_escapes_a_blank", "expect-file my\\ file x", "expect-file path=my file text=x", nullptr },
        LineCase { "tabs_and_returns_separate", "key\tup\r", "key key=up", nullptr },
        LineCase { "unterminated_single_quote", "expect-file f 'a", nullptr, "unterminated ' quote" },
        LineCase { "unterminated_double_quote", "expect-file f \"a", nullptr, "unterminated \" quote" },
        LineCase { "backslash_at_the_end", "key up\\", nullptr, "a backslash ends the line" },
        LineCase { "unknown_command", "jump 3", nullptr, "unknown command 'jump'" },
        LineCase { "command_names_are_exact", "Advance 1s", nullptr, "unknown command 'Advance'" },
        // advance DURATION
        LineCase { "advance_milliseconds", "advance 500ms", "advance ms=500", nullptr },
        LineCase { "advance_seconds", "advance 30s", "advance ms=30000", nullptr },
        LineCase { "advance_minutes", "advance 90m", "advance ms=5400000", nullptr },
        LineCase { "advance_hours_and_minutes", "advance 1h30m", "advance ms=5400000", nullptr },
        LineCase { "advance_units_in_any_order", "advance 5s1h", "advance ms=3605000", nullptr },
        LineCase { "advance_zero", "advance 0s", "advance", nullptr },
        LineCase { "advance_ten_years_at_most", "advance 87840h", "advance ms=316224000000", nullptr },
        LineCase { "advance_more_than_ten_years", "advance 87841h", nullptr, "bad duration '87841h'" },
        LineCase { "advance_overflowing_digits", "advance 9999999999999ms", nullptr, "bad duration" },
        LineCase { "advance_without_unit", "advance 10", nullptr, "bad duration '10'" },
        LineCase { "advance_unit_without_number", "advance m", nullptr, "bad duration 'm'" },
        LineCase { "advance_unknown_unit", "advance 3w", nullptr, "bad duration '3w'" },
        LineCase { "advance_negative", "advance -1s", nullptr, "bad duration '-1s'" },
        LineCase { "advance_empty", "advance ''", nullptr, "bad duration ''" },
        LineCase { "advance_without_argument", "advance", nullptr, "usage: advance DURATION" },
        LineCase { "advance_two_arguments", "advance 1s 2s", nullptr, "usage: advance DURATION" },
        // qcop [--hex HEX] [--qstring TEXT]... CHANNEL MESSAGE [ARG...]
        LineCase { "qcop_plain", "qcop EZX/System LCDOn", "qcop channel=EZX/System message=LCDOn", nullptr },
        LineCase { "qcop_hex_data", "qcop --hex 0aff c m", "qcop channel=c message=m data=0aff", nullptr },
        LineCase { "qcop_qstring_data", "qcop --qstring N c m", "qcop channel=c message=m data=00000002004e", nullptr },
        LineCase { "qcop_typed_arguments", "qcop c 'm(int,bool)' 7 true", "qcop channel=c message=m(int,bool) data=0000000701",
                   nullptr },
        LineCase { "qcop_data_options_in_order", "qcop --hex 01 --hex 02 c m", "qcop channel=c message=m data=0102",
                   nullptr },
        LineCase { "qcop_unknown_option", "qcop --int 5 c m", nullptr, "qcop: unknown option --int" },
        LineCase { "qcop_option_without_value", "qcop --qstring x --hex", nullptr, "qcop: option --hex needs a value" },
        LineCase { "qcop_bad_hex", "qcop --hex 0g c m", nullptr, "qcop: --hex: " },
        LineCase { "qcop_odd_hex", "qcop --hex 012 c m", nullptr, "qcop: --hex: " },
        LineCase { "qcop_no_message_after_options", "qcop --hex 01 c", nullptr, "qcop: CHANNEL and MESSAGE are required" },
        LineCase { "qcop_empty_channel", "qcop '' m", nullptr, "qcop: CHANNEL is empty" },
        LineCase { "qcop_too_few_typed_arguments", "qcop c 'm(int,int)' 1", nullptr, "qcop: " },
        LineCase { "qcop_argument_not_of_its_type", "qcop c 'm(int)' seven", nullptr, "qcop: " },
        LineCase { "qcop_arguments_for_a_message_without_types", "qcop c m 1", nullptr, "qcop: " },
        LineCase { "qcop_without_arguments", "qcop c", nullptr, "usage: qcop" },
        // wait-file PATH [TIMEOUT]
        LineCase { "wait_file_default_timeout", "wait-file /tmp/zNubesko", "wait-file ms=10000 path=/tmp/zNubesko",
                   nullptr },
        LineCase { "wait_file_timeout", "wait-file f 2s", "wait-file ms=2000 path=f", nullptr },
        LineCase { "wait_file_longest_timeout", "wait-file f 5m", "wait-file ms=300000 path=f", nullptr },
        LineCase { "wait_file_timeout_too_long", "wait-file f 5m1ms", nullptr, "bad timeout '5m1ms'" },
        LineCase { "wait_file_timeout_not_a_duration", "wait-file f soon", nullptr, "bad timeout 'soon'" },
        LineCase { "wait_file_three_arguments", "wait-file f 1s 2s", nullptr, "usage: wait-file PATH [TIMEOUT]" },
        // settle [TIMEOUT]
        LineCase { "settle_default_timeout", "settle", "settle ms=10000", nullptr },
        LineCase { "settle_timeout", "settle 2s", "settle ms=2000", nullptr },
        LineCase { "settle_timeout_too_long", "settle 5m1ms", nullptr, "bad timeout '5m1ms'" },
        LineCase { "settle_two_arguments", "settle 1s 2s", nullptr, "usage: settle [TIMEOUT]" },
        // expect-file PATH [--contains] TEXT
        LineCase { "expect_file_first_line", "expect-file f ok", "expect-file path=f text=ok", nullptr },
        LineCase { "expect_file_contains", "expect-file f --contains ok", "expect-file path=f contains text=ok", nullptr },
        LineCase { "expect_file_contains_without_text", "expect-file f --contains", nullptr,
                   "expected expect-file PATH TEXT or expect-file PATH --contains TEXT" },
        LineCase { "expect_file_two_texts", "expect-file f a b", nullptr, "expected expect-file PATH TEXT" },
        LineCase { "expect_file_four_arguments", "expect-file f --contains a b", nullptr, "usage: expect-file" },
        LineCase { "expect_file_path_only", "expect-file f", nullptr, "usage: expect-file" },
        // screenshot FILE
        LineCase { "screenshot_here", "screenshot shot.png", "screenshot path=shot.png", nullptr },
        LineCase { "screenshot_in_a_directory", "screenshot /tmp/shot.png", "screenshot path=/tmp/shot.png", nullptr },
        LineCase { "screenshot_at_the_root", "screenshot /shot.png", "screenshot path=/shot.png", nullptr },
        LineCase { "screenshot_directory_missing", "screenshot no-such-directory/shot.png", nullptr,
                   "screenshot: cannot write no-such-directory/shot.png: the directory no-such-directory is not there" },
        LineCase { "screenshot_directory_is_a_file", "screenshot /tmp/plain-file/shot.png", nullptr,
                   "screenshot: cannot write /tmp/plain-file/shot.png: /tmp/plain-file is not a directory" },
        LineCase { "screenshot_empty_name", "screenshot ''", nullptr, "screenshot: the file name is empty" },
        LineCase { "screenshot_two_files", "screenshot a.png b.png", nullptr, "usage: screenshot FILE" },
        // expect-screenshot REF [--tolerance N]
        LineCase { "expect_screenshot_exact", "expect-screenshot ref.png", "expect-screenshot path=ref.png", nullptr },
        LineCase { "expect_screenshot_tolerance", "expect-screenshot ref.png --tolerance 3",
                   "expect-screenshot tolerance=3 path=ref.png", nullptr },
        LineCase { "expect_screenshot_largest_tolerance", "expect-screenshot ref.png --tolerance 255",
                   "expect-screenshot tolerance=255 path=ref.png", nullptr },
        LineCase { "expect_screenshot_tolerance_too_large", "expect-screenshot ref.png --tolerance 256", nullptr,
                   "expect-screenshot: bad tolerance '256'" },
        LineCase { "expect_screenshot_tolerance_negative", "expect-screenshot ref.png --tolerance -1", nullptr,
                   "expect-screenshot: bad tolerance '-1'" },
        LineCase { "expect_screenshot_tolerance_not_a_number", "expect-screenshot ref.png --tolerance 1x", nullptr,
                   "expect-screenshot: bad tolerance '1x'" },
        LineCase { "expect_screenshot_tolerance_long", "expect-screenshot ref.png --tolerance 0010", nullptr,
                   "expect-screenshot: bad tolerance '0010'" },
        LineCase { "expect_screenshot_misspelt_option", "expect-screenshot ref.png --tolerence 3", nullptr,
                   "expected expect-screenshot REF or expect-screenshot REF --tolerance N" },
        LineCase { "expect_screenshot_option_without_value", "expect-screenshot ref.png --tolerance", nullptr,
                   "expected expect-screenshot REF or expect-screenshot REF --tolerance N" },
        LineCase { "expect_screenshot_directory_missing", "expect-screenshot no-such-directory/ref.png", nullptr,
                   "expect-screenshot: cannot write no-such-directory/ref.actual.png" },
        LineCase { "expect_screenshot_four_arguments", "expect-screenshot a --tolerance 1 2", nullptr,
                   "usage: expect-screenshot" },
        // wallpaper FILE
        LineCase { "wallpaper_file", "wallpaper sky.jpg", "wallpaper path=sky.jpg", nullptr },
        LineCase { "wallpaper_empty_name", "wallpaper \"\"", nullptr, "the file name is empty" },
        LineCase { "wallpaper_without_file", "wallpaper", nullptr, "usage: wallpaper FILE" },
        // lcd on|dim|off
        LineCase { "lcd_on", "lcd on", "lcd on", nullptr },
        LineCase { "lcd_dim", "lcd dim", "lcd", nullptr },
        LineCase { "lcd_off", "lcd off", "lcd off", nullptr },
        LineCase { "lcd_bright_is_not_a_state", "lcd bright", nullptr, "lcd takes on, dim or off, not 'bright'" },
        LineCase { "lcd_without_state", "lcd", nullptr, "usage: lcd on|dim|off" },
        // key NAME
        LineCase { "key_joystick", "key up", "key key=up", nullptr },
        LineCase { "key_soft", "key soft2", "key key=soft2", nullptr },
        LineCase { "key_digit", "key 7", "key key=7", nullptr },
        LineCase { "key_menu", "key menu", "key key=menu", nullptr },
        LineCase { "key_unknown", "key enter", nullptr, "unknown key 'enter' (up, down" },
        LineCase { "key_names_are_exact", "key UP", nullptr, "unknown key 'UP'" },
        LineCase { "key_two_keys", "key up down", nullptr, "usage: key NAME" },
        // settings, suspend, resume, quit: no arguments
        LineCase { "settings", "settings", "settings", nullptr },
        LineCase { "settings_with_argument", "settings now", nullptr, "usage: settings" },
        LineCase { "suspend", "suspend", "suspend", nullptr },
        LineCase { "suspend_with_argument", "suspend 1", nullptr, "usage: suspend" },
        LineCase { "resume", "resume", "resume", nullptr },
        LineCase { "resume_with_argument", "resume 1", nullptr, "usage: resume" },
        LineCase { "reload", "reload", "reload", nullptr },
        LineCase { "reload_with_argument", "reload lib.so", nullptr, "usage: reload" },
        LineCase { "quit", "quit", "quit", nullptr },
        LineCase { "quit_with_status", "quit 0", nullptr, "usage: quit" },
        // focus on|off, edit-mode on|off
        LineCase { "focus_on", "focus on", "focus on", nullptr },
        LineCase { "focus_off", "focus off", "focus", nullptr },
        LineCase { "focus_bad", "focus yes", nullptr, "focus takes on or off, not 'yes'" },
        LineCase { "focus_without_state", "focus", nullptr, "usage: focus on|off" },
        LineCase { "edit_mode_on", "edit-mode on", "edit-mode on", nullptr },
        LineCase { "edit_mode_off", "edit-mode off", "edit-mode", nullptr },
        LineCase { "edit_mode_bad", "edit-mode dim", nullptr, "edit-mode takes on or off, not 'dim'" },
        // move X Y
        LineCase { "move", "move 10 -20", "move at=10,-20", nullptr },
        LineCase { "move_to_the_limits", "move -4096 4096", "move at=-4096,4096", nullptr },
        LineCase { "move_beyond_the_limit", "move 4097 0", nullptr, "move: '4097' is not a coordinate" },
        LineCase { "move_fraction", "move 0 1.5", nullptr, "move: '1.5' is not a coordinate" },
        LineCase { "move_word", "move x 0", nullptr, "move: 'x' is not a coordinate" },
        LineCase { "move_empty", "move '' 0", nullptr, "move: '' is not a coordinate" },
        LineCase { "move_blank_inside", "move ' 1' 0", nullptr, "move: ' 1' is not a coordinate" },
        LineCase { "move_huge", "move 99999999999999999999 0", nullptr, "is not a coordinate" },
        LineCase { "move_one_coordinate", "move 1", nullptr, "usage: move X Y" },
        // language FILE|-
        LineCase { "language_file", "language de.lng", "language path=de.lng", nullptr },
        LineCase { "language_built_in", "language -", "language", nullptr },
        LineCase { "language_empty_name", "language ''", nullptr, "the file name is empty" },
        // expect-message CHANNEL MESSAGE [HEX], expect-no-message CHANNEL [MESSAGE]
        LineCase { "expect_message_any_payload", "expect-message c m", "expect-message channel=c message=m", nullptr },
        LineCase { "expect_message_payload", "expect-message c m 00ff", "expect-message channel=c message=m with-data data=00ff",
                   nullptr },
        LineCase { "expect_message_upper_case_payload", "expect-message c m 0A", "expect-message channel=c message=m with-data data=0a",
                   nullptr },
        LineCase { "expect_message_no_payload", "expect-message c m -", "expect-message channel=c message=m with-data",
                   nullptr },
        LineCase { "expect_message_bad_payload", "expect-message c m 0x01", nullptr, "bad payload '0x01'" },
        LineCase { "expect_message_odd_payload", "expect-message c m abc", nullptr, "bad payload 'abc'" },
        LineCase { "expect_message_channel_only", "expect-message c", nullptr, "usage: expect-message" },
        LineCase { "expect_no_message_on_channel", "expect-no-message c", "expect-no-message channel=c", nullptr },
        LineCase { "expect_no_message_named", "expect-no-message c m", "expect-no-message channel=c message=m", nullptr },
        LineCase { "expect_no_message_three_arguments", "expect-no-message c m 00", nullptr, "usage: expect-no-message" },
        LineCase { "expect_no_message_without_channel", "expect-no-message", nullptr, "usage: expect-no-message" },
        // expect-plugin live|none
        LineCase { "expect_plugin_live", "expect-plugin live", "expect-plugin on", nullptr },
        LineCase { "expect_plugin_none", "expect-plugin none", "expect-plugin", nullptr },
        LineCase { "expect_plugin_bad", "expect-plugin dead", nullptr, "expect-plugin takes live or none, not 'dead'" }),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The names are compared with a list kept by hand, not with the rows themselves. A new command
// therefore needs both steps: its rows in the table above and its name here.
TEST(ScriptLanguage, EveryCommandOfTheTableIsInTheTest)
{
    // Each command has a good line above; a new command without rows fails here.
    const std::string rows[] = { "advance", "qcop", "wait-file", "settle", "expect-file", "screenshot", "expect-screenshot",
                                 "wallpaper", "lcd", "key", "settings", "suspend", "resume", "focus", "edit-mode",
                                 "move", "language", "expect-message", "expect-no-message", "expect-plugin", "reload",
                                 "quit" };
    CommandRegistry registry;
    EmulatorCommands::describe(registry);
    // Vectors are equal only with the same names in the same order, so a name has to be put at the
    // place where the registry lists it, not just at the end.
    EXPECT_EQ(registry.names(CommandReach::Everywhere), std::vector<std::string>(std::begin(rows), std::end(rows)));
}

// isBlank is asked on the class, without a registry, so whether a line is blank does not depend on
// the known commands.
TEST(ScriptLanguage, BlankAndCommentLinesHoldNothing)
{
    EXPECT_TRUE(CommandRegistry::isBlank(""));
    // A carriage return counts as blank, so an empty line from a file with CR LF line ends is
    // passed over too.
    EXPECT_TRUE(CommandRegistry::isBlank(" \t\r"));
    // Blanks may stand before the #, and the command behind it does not count.
    EXPECT_TRUE(CommandRegistry::isBlank("  # advance 1s"));
    // A # makes a comment only as the first thing on a line; after a command it does not turn the
    // line into one.
    EXPECT_FALSE(CommandRegistry::isBlank("advance 1s # not a comment"));
    // A pair of quotes is a word, though an empty one, so the line holds something and goes on to
    // the parser.
    EXPECT_FALSE(CommandRegistry::isBlank("''"));
}

// wait-file's rule, on a clock of the test's own.
TEST(FileSettlingRule, AFileFinishesWhenItsSizeHoldsForTheSettlingTime)
{
    // The settling time is 250 ms. Each look passes the clock in ms, whether the file is there,
    // its size, and for how many ms it had already been unchanged; the object remembers the
    // previous look, so the calls below build on each other.
    FileSettling settling(250);
    EXPECT_EQ(settling.look(0, false, -1, 0), FileSettling::State::Missing);
    // The first sight of the file starts the period at 10, so with an unchanged size it would end
    // at 260.
    EXPECT_EQ(settling.look(10, true, 100, 0), FileSettling::State::Settling);
    EXPECT_EQ(settling.settleLeftMs(), 250);
    // The 190 ms gathered since 10 are dropped, and the end moves from 260 to 450.
    EXPECT_EQ(settling.look(200, true, 200, 0), FileSettling::State::Settling);   // grew: the time starts again
    EXPECT_EQ(settling.settleLeftMs(), 250);
    // 249 ms have passed since the growth at 200, which leaves one: the period is not cut short.
    EXPECT_EQ(settling.look(449, true, 200, 0), FileSettling::State::Settling);
    EXPECT_EQ(settling.settleLeftMs(), 1);
    // 450 - 200 is exactly 250, and reaching the settling time is enough; it need not be exceeded.
    EXPECT_EQ(settling.look(450, true, 200, 0), FileSettling::State::Finished);
    EXPECT_EQ(settling.size(), 200);
}

TEST(FileSettlingRule, AFileUnchangedBeforeTheWaitIsFinishedAtOnce)
{
    FileSettling settling(250);
    // The file is already 250 ms old at the first look, so no second one is needed. The clock
    // starts at 1000 here, which shows that only differences count and not the clock's own value.
    EXPECT_EQ(settling.look(1000, true, 5, 250), FileSettling::State::Finished);
    // A new object, because the first one already remembers a finished file.
    FileSettling young(250);
    EXPECT_EQ(young.look(1000, true, 5, 100), FileSettling::State::Settling);
    // The age at the first look is taken off the period: 250 - 100 leaves 150.
    EXPECT_EQ(young.settleLeftMs(), 150);
}

TEST(FileSettlingRule, AWriterClosingTheFileFinishesItWithoutWaiting)
{
    FileSettling settling(250);
    EXPECT_EQ(settling.look(0, true, 5, 0), FileSettling::State::Settling);
    // Only leaves a note that the writer is done; the state is worked out by the next look.
    settling.writerFinished();
    // Just 1 ms has passed and the size went from 5 to 6, either of which would keep the file
    // settling by itself. The note of the closing outweighs both.
    EXPECT_EQ(settling.look(1, true, 6, 0), FileSettling::State::Finished);
}

TEST(FileSettlingRule, AClosingSeenBeforeTheFileWentAwayCountsForNothing)
{
    FileSettling settling(250);
    // The note comes before any look, so it belongs to a file that the next look no longer finds.
    settling.writerFinished();
    // Seeing no file wipes the note out, along with any size remembered.
    EXPECT_EQ(settling.look(0, false, -1, 0), FileSettling::State::Missing);
    EXPECT_EQ(settling.size(), -1);
    // A file that appears now is a new one and has to settle from the start. Had the note
    // survived, this look would say Finished while the new file might still be being written.
    EXPECT_EQ(settling.look(1, true, 5, 0), FileSettling::State::Settling);
}

// The watch wakes its waiter for each change that concerns the file, also where the file's
// directory was not there when the wait began or is replaced meanwhile, so that the waiter
// needs no recheck of its own; a change elsewhere finishes nothing.
TEST(FileWatchEvents, TheFilesDirectoryMadeOrReplacedLaterIsWatchedToo)
{
    TempDir dir("nubesko-watch-");
    const std::string base = dir.path("watch");
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    // At this point base exists but base/dir does not, so the watch has to begin at a directory
    // above the file's own.
    FileWatch watch(base + "/dir/file");
    // Must hold before any poll: poll passes over a negative descriptor and reports nothing ready,
    // so the checks below would fail without showing the cause.
    ASSERT_GE(watch.descriptor(), 0);
    // Asks without waiting, as the timeout is 0, whether something is pending. It reads nothing,
    // so the answer stays true until drain takes the events away.
    auto woken = [&watch] {
        pollfd ready { watch.descriptor(), POLLIN, 0 };
        return poll(&ready, 1, 0) == 1;
    };
    // Writes the content under another name and then renames it, so the file shows up under its
    // own name already complete. The stream is a temporary that ends with its statement, so the
    // data is written out and closed before the rename.
    auto renamedOnto = [](const std::string& path) {
        std::ofstream(path + ".part") << "picture";
        return rename((path + ".part").c_str(), path.c_str()) == 0;
    };
    // Setting up the watch must not itself leave an event, or the first wake-up below would prove
    // nothing.
    EXPECT_FALSE(woken());

    ASSERT_EQ(mkdir((base + "/dir").c_str(), 0700), 0);
    EXPECT_TRUE(woken());
    // The directory's arrival wakes the waiter to look again, but the file is not in it yet, so
    // nothing is finished.
    EXPECT_EQ(watch.drain(), FileWatch::Finished::No);
    // One drain takes all that was pending; otherwise a waiter would be woken again and again by
    // the same change.
    EXPECT_FALSE(woken());
    // A neighbour of dir, not of the file. Waking is wider than finishing: the waiter may be woken
    // for it, but drain must answer No.
    std::ofstream(base + "/other") << "x";
    EXPECT_TRUE(woken());
    EXPECT_EQ(watch.drain(), FileWatch::Finished::No);
    // No writer closes the file under its final name here, so the rename onto that name has to
    // count as finishing by itself. It also shows that dir, made after the watch, is now watched.
    ASSERT_TRUE(renamedOnto(base + "/dir/file"));
    EXPECT_TRUE(woken());
    EXPECT_EQ(watch.drain(), FileWatch::Finished::Yes);

    // The directory moved away and another put in its place: the new one is the one watched.
    ASSERT_EQ(rename((base + "/dir").c_str(), (base + "/old").c_str()), 0);
    // The new directory has the same path as the one moved away but is another directory, so a
    // watch held on the old one would not see what happens in it.
    ASSERT_EQ(mkdir((base + "/dir").c_str(), 0700), 0);
    EXPECT_TRUE(woken());
    // Neither the move nor an empty new directory brings a finished file.
    EXPECT_EQ(watch.drain(), FileWatch::Finished::No);
    // The file's name is right but its directory now lies at base/old. A watch still tied to that
    // directory would answer Yes here. Whether this wakes the waiter is left open; only the answer
    // is checked.
    ASSERT_TRUE(renamedOnto(base + "/old/file"));
    EXPECT_EQ(watch.drain(), FileWatch::Finished::No);
    // The same step at the watched path must answer Yes, which proves that the watch went over to
    // the new directory and did not merely let go of the old one.
    ASSERT_TRUE(renamedOnto(base + "/dir/file"));
    EXPECT_EQ(watch.drain(), FileWatch::Finished::Yes);

    // Removed: seen at once.
    ASSERT_EQ(unlink((base + "/dir/file").c_str()), 0);
    // A removal wakes the waiter, so it can notice that the file is missing, but drain reports it
    // as No: a file that is gone is not a finished one.
    EXPECT_TRUE(woken());
    EXPECT_EQ(watch.drain(), FileWatch::Finished::No);
}

} // namespace
