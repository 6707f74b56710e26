// The loader's one-line errors: a library that is not there, one that lacks an entry point,
// and one that needs a platform symbol the emulator does not have.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct LoaderRun
{
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

LoaderRun runInfo(const std::string& library)
{
    std::string dir = ::testing::TempDir();
    std::string out = dir + "/loader-out.txt";
    std::string err = dir + "/loader-err.txt";
    std::string command = std::string("'") + NUBESKO_EMU + "' --build gen1 --info --library '" + library + "' >'" + out
                          + "' 2>'" + err + "'";
    int status = system(command.c_str());
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err) };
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
    LoaderRun run = runInfo(c.library);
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

TEST(Emulator, InfoPrintsWhatTheRealLibraryAnswers)
{
    LoaderRun run = runInfo(NUBESKO_GEN1_LIBRARY);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("pluginName: Nubesko\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("pluginRect: 20,90,219,189\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("isUserRemovable: true\n"), std::string::npos) << run.out;
}

} // namespace
