// The loader's one-line errors: a library that is not there, one that lacks an entry point,
// and one that needs a platform symbol the emulator does not have.

#include "childprocess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// `options` are split at spaces.
ProcessResult runEmulator(const std::string& options)
{
    std::vector<std::string> words = { NUBESKO_EMU };
    std::istringstream in(options);
    for (std::string word; in >> word;)
        words.push_back(word);
    return runProcess(words);
}

ProcessResult runInfo(const std::string& library)
{
    return runProcess({ NUBESKO_EMU, "--build", "gen1", "--info", "--library", library });
}

struct LoaderCase
{
    const char* name;
    std::string library;
    const char* mentions;
};

class Loader : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(Loader, FailsWithOneLineNamingWhatIsMissing)
{
    const LoaderCase& c = GetParam();
    ProcessResult run = runInfo(c.library);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Emulator, Loader,
    ::testing::Values(LoaderCase { "missing_library", "/nonexistent/libnubesko-gen1.so", "not found: /nonexistent/libnubesko-gen1.so" },
                      LoaderCase { "missing_entry_point", LOADER_MISSING_ENTRY_POINT, "missing entry point getSettingInfo" },
                      LoaderCase { "undefined_platform_symbol", LOADER_UNDEFINED_SYMBOL,
                                   "undefined platform symbol Platform::functionTheEmulatorLacks(int)" }),
    [](const auto& info) { return std::string(info.param.name); });

// Both spellings of an option's value, through the launcher.
TEST(Emulator, InfoPrintsWhatTheRealLibraryAnswers)
{
    const std::string spellings[] = { "--build gen1 --info", "--build=gen1 --info",
                                      "--info --build=gen1 --library=" + std::string(NUBESKO_GEN1_LIBRARY) };
    for (const std::string& options : spellings) {
        SCOPED_TRACE(options);
        ProcessResult run = runEmulator(options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("pluginName: Nubesko\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("pluginRect: 20,90,219,189\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("isUserRemovable: true\n"), std::string::npos) << run.out;
    }
}

// The manual is put together from the tables the code runs on: every script command, the
// exit statuses, the environment and the window's keys are in it. The launcher shows the
// same manual as the emulators and refuses a mistake the same way.
TEST(Emulator, HelpIsTheManual)
{
    ProcessResult help = runEmulator("--help");
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    for (const char* part : { "Usage: nubesko-emu --build BUILD", "Options:\n", "  --build BUILD ", "  --script FILE ",
                              "Script commands:\n", "Window keys:\n", "Exit status:\n", "Environment:\n",
                              "  NUBESKO_QCOP_SOCKET ", "  F1 ", "left soft key", "  130 " })
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    for (const char* command : { "advance", "qcop", "wait-file", "expect-file", "screenshot", "wallpaper", "lcd", "key",
                                 "settings", "expect-message", "expect-no-message", "expect-plugin", "quit" })
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    ProcessResult direct = runEmulator("--help --build gen1");
    EXPECT_EQ(direct.out, help.out);

    ProcessResult version = runEmulator("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.compare(0, 22, "nubesko-emu (Nubesko) "), 0) << version.out;

    for (const char* mistake : { "--build gen1 --frobnicate", "--build", "--info" }) {
        ProcessResult run = runEmulator(mistake);
        EXPECT_EQ(run.status, 2) << mistake;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
