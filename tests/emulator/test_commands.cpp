// The command registry without running the emulator: how a line finds its row among the forms
// of one name, the window's rows beside everyone's, and the READMEs' tables written from the rows.

#include "commands/CommandRegistry.h"
#include "commands/EmulatorCommands.h"
#include "commands/MeasureCommands.h"
#include "system/CommandLine.h"
#include "window/WindowCommands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Dispatch
{
    const char* name;
    const char* line;
    bool window;          // with the window's rows added
    const char* usage;    // the row that takes it; null: refused
    const char* error;    // what the refusal says (a part of it)
};

class CommandDispatch : public ::testing::TestWithParam<Dispatch>
{
};

TEST_P(CommandDispatch, ALineRunsTheFormItsWordsFit)
{
    const Dispatch& c = GetParam();
    CommandRegistry registry;
    EmulatorCommands::describe(registry);
    if (c.window)
        WindowCommands::describe(registry);
    Command command;
    std::string error;
    const bool parsed = registry.parse(c.line, &command, &error);
    if (!c.usage) {
        EXPECT_FALSE(parsed) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
        return;
    }
    ASSERT_TRUE(parsed) << c.line << ": " << error;
    // The row is known by its usage, the one text each row has of its own.
    EXPECT_EQ(registry.usageOf(command), std::string(c.usage)) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Registry, CommandDispatch,
    ::testing::Values(
        Dispatch { "script_screenshot_takes_a_file", "screenshot a.png", false, "screenshot FILE", nullptr },
        Dispatch { "script_screenshot_needs_one", "screenshot", false, nullptr, "usage: screenshot FILE" },
        Dispatch { "script_has_no_window_form", "screenshot --window a.png", false, nullptr, "usage: screenshot FILE" },
        Dispatch { "script_has_no_next", "next", false, nullptr, "unknown command 'next'" },
        Dispatch { "window_screenshot_numbered", "screenshot", true, "screenshot", nullptr },
        Dispatch { "window_screenshot_of_a_file", "screenshot a.png", true, "screenshot FILE", nullptr },
        Dispatch { "window_screenshot_of_the_window", "screenshot --window w.png", true, "screenshot --window FILE",
                   nullptr },
        Dispatch { "window_form_without_its_file", "screenshot --window", true, nullptr,
                   "usage: screenshot --window FILE" },
        Dispatch { "window_form_with_two_files", "screenshot --window a b", true, nullptr,
                   "usage: screenshot --window FILE" },
        Dispatch { "two_files_fit_no_form", "screenshot a b", true, nullptr, "usage: screenshot FILE" },
        Dispatch { "window_next", "next", true, "next", nullptr },
        Dispatch { "speed_in_range", "speed 86400", true, "speed N", nullptr },
        Dispatch { "speed_past_a_day", "speed 86401", true, nullptr, "'86401' is not a speed from 1 to 86400" },
        Dispatch { "speed_with_a_plus", "speed +10", true, nullptr, "'+10' is not a speed" },
        Dispatch { "zoom_with_a_blank", "zoom ' 2'", true, nullptr, "' 2' is not a zoom from 1 to 4" },
        Dispatch { "zoom_zero", "zoom 0", true, nullptr, "'0' is not a zoom from 1 to 4" },
        Dispatch { "zoom_four", "zoom 4", true, "zoom N", nullptr },
        Dispatch { "panel_word", "panel maybe", true, nullptr, "usage: panel on|off" },
        Dispatch { "panel_off", "panel off", true, "panel on|off", nullptr },
        Dispatch { "record_stop", "record stop", true, "record FILE|stop", nullptr }),
    [](const ::testing::TestParamInfo<Dispatch>& info) { return std::string(info.param.name); });

std::string readFile(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The README's tables are the registry's rows, as markdownTable() writes them; after a row is
// added or changed, paste what this test prints.
TEST(CommandTables, TheReadmeHoldsEveryRowAsTheRegistryWritesIt)
{
    CommandRegistry registry;
    EmulatorCommands::describe(registry);
    MeasureCommands::describe(registry);
    WindowCommands::describe(registry);
    const std::string readme = readFile(NUBESKO_EMULATOR_README);
    ASSERT_FALSE(readme.empty()) << NUBESKO_EMULATOR_README;
    for (CommandReach reach : { CommandReach::Everywhere, CommandReach::Window }) {
        const std::string table = registry.markdownTable(reach);
        EXPECT_NE(readme.find(table), std::string::npos)
            << "emulator/README.md does not hold this table of the registry's rows:\n" << table;
    }
}

TEST(CommandFailures, TheLineIsShownWithoutItsNameTwice)
{
    EXPECT_EQ(CommandLine::failureText("expect-plugin none", "expect-plugin: a plug-in object is live"),
              "expect-plugin none: a plug-in object is live");
    EXPECT_EQ(CommandLine::failureText("advance 10", "bad duration '10' (e.g. 500ms)"),
              "advance 10: bad duration '10' (e.g. 500ms)");
    // Only the command's own name is taken off, not a word that merely starts the same.
    EXPECT_EQ(CommandLine::failureText("lcd dim", "lcdx: y"), "lcd dim: lcdx: y");
    EXPECT_EQ(CommandLine::failureText("  focus on", "focus: no plug-in object is live"),
              "  focus on: no plug-in object is live");
}

} // namespace
