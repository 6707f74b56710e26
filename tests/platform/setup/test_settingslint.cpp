// The settings lint: it names exactly the lines that reads of the file cannot take as meant,
// and agrees with the store about which line of a key a read uses.

#include "tempdir.h"

#include <settingslint_p.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using SettingsLint::Form;

// Runs the settings lint on small files in a temporary directory and compares the line numbers it
// reports with the expected ones. Both rules are for group G, so a bad value in another group or
// under an unlisted key must go unreported. The table test goes through problemLines; the
// missing-file test calls the check directly, as it needs a path with no file.
const std::vector<SettingsLint::Rule> kRules = {
    { "G", "On", Form::Bool },
    { "G", "N", Form::Number },
};

// Keeps the lint's own order, so expected lists must match it. A check that fails is recorded here
// with its error text, so it cannot pass for an empty list.
std::vector<int> problemLines(const std::string& content)
{
    TempDir dir;
    const std::string path = dir.write("a.cfg", content);
    std::vector<SettingsLint::Problem> problems;
    std::string error;
    EXPECT_TRUE(SettingsLint::check(path, kRules, &problems, &error)) << error;
    std::vector<int> lines;
    for (const SettingsLint::Problem& problem : problems)
        lines.push_back(problem.line);
    return lines;
}

TEST(SettingsLint, NamesTheLinesReadsCannotTake)
{
    const struct {
        const char* name;
        const char* content;
        std::vector<int> lines;
    } cases[] = {
        { "every accepted form", "[G]\nOn = Yes\nN = -12\n[G]\nOn=off\n", {} },
        { "CRLF and a byte-order mark", "\xef\xbb\xbf[G]\r\nOn = true\r\nN = 3\r\n", {} },
        { "bool and number that do not parse", "[G]\nOn = maybe\nN = 12abc\n", { 2, 3 } },
        { "number out of range", "[G]\nN = 99999999999\n", { 2 } },
        { "empty values", "[G]\nOn =\nN =\n", { 2, 3 } },
        { "only the line a read uses", "[G]\nOn = maybe\nOn = 1\nN = 1\nN = x\n", { 5 } },
        { "other groups and unknown keys", "[H]\nOn = maybe\n[G]\nText = maybe\n", {} },
        { "group header without its bracket", "[G]\nOn = 1\n[H\nOn = maybe\n", { 3, 4 } },
        { "keys before any group", "On = maybe\n[G]\n", {} },
        { "comments", "[G]\n# On = maybe\n; N = x\n", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemLines(c.content), c.lines);
    }
}

TEST(SettingsLint, MissingFileHasNoProblems)
{
    std::vector<SettingsLint::Problem> problems;
    std::string error;
    // A file that does not exist counts as a successful check, not as an error.
    EXPECT_TRUE(SettingsLint::check("/nonexistent/a.cfg", kRules, &problems, &error));
    EXPECT_TRUE(problems.empty());
}

// Read as the store reads it: a file past the store's bound is one problem saying what that
// means for the reads, and a FIFO or a device is an error at once, never waited on or read
// without end.
TEST(SettingsLint, TooLargeOrNoRegularFile)
{
    TempDir dir;
    const std::string large = dir.write("large.cfg", "[G]\n" + std::string(1024 * 1024, '#'));
    std::vector<SettingsLint::Problem> problems;
    std::string error;
    EXPECT_TRUE(SettingsLint::check(large, kRules, &problems, &error)) << error;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 1);
    EXPECT_EQ(problems[0].message, "the file is larger than 1048576 bytes; every read gives its default");

    ASSERT_EQ(mkfifo(dir.path("fifo.cfg").c_str(), 0600), 0);
    for (const std::string& path : { dir.path("fifo.cfg"), std::string("/dev/zero") }) {
        SCOPED_TRACE(path);
        problems.clear();
        EXPECT_FALSE(SettingsLint::check(path, kRules, &problems, &error));
        EXPECT_EQ(error, path + ": not a regular file");
    }
}

} // namespace
