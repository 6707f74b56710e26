// The loader's one-line errors: a library that is not there, one that lacks an entry point,
// one that needs a platform symbol the emulator does not have, and one built for another
// platform or for none; the platform record read from ELF files of every class and byte order.

#include "childprocess.h"
#include "tempdir.h"

#include <NubeskoBuilds.h>

#include <gtest/gtest.h>

#include <elf.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// `options` are split at spaces.
ProcessResult runEmulator(const std::string& options, const std::string& program = NUBESKO_EMU)
{
    // The program comes first, as a child's argument list needs it. Reading with >> skips runs of
    // whitespace and knows no quoting, so "--build gen1 --info" becomes three words after the
    // program, while a path with a space in it would fall apart into two.
    std::vector<std::string> words = { program };
    std::istringstream in(options);
    for (std::string word; in >> word;)
        words.push_back(word);
    return runProcess(words);
}

// The library path is handed over as one word of its own and is not split as runEmulator splits
// its options. The build is fixed to gen1, which is why the expected messages speak of an emulator
// that runs platform gen1.
ProcessResult runInfo(const std::string& library)
{
    return runProcess({ NUBESKO_EMU, "--build", "gen1", "--info", "--library", library });
}

// One way for loading to fail. `mentions` is only a part of the expected error line, and `name`
// becomes the suffix of the test's name, so it must be unique and made of letters, digits and
// underscores.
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
    // Status 1 stands for a library that could not be loaded; mistakes on the command line end
    // with 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // This must come before the newline check: for an empty string find() gives npos and size() -
    // 1 wraps round to the same value, so the comparison would hold with no message at all.
    ASSERT_FALSE(run.err.empty());
    // The first newline is also the last character, so the message is exactly one complete line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Emulator, Loader,
    ::testing::Values(LoaderCase { "missing_library", "/nonexistent/libnubesko-gen1.so", "not found: /nonexistent/libnubesko-gen1.so" },
                      LoaderCase { "missing_entry_point", LOADER_MISSING_ENTRY_POINT, "missing entry point getSettingInfo" },
                      LoaderCase { "undefined_platform_symbol", LOADER_UNDEFINED_SYMBOL,
                                   "undefined platform symbol Platform::functionTheEmulatorLacks(int)" },
                      LoaderCase { "undefined_own_symbol", LOADER_UNDEFINED_OWN_SYMBOL,
                                   "undefined symbol Counter::leftOut(int) (_ZN7Counter7leftOutEi), the plug-in's own" },
                      LoaderCase { "no_platform_record", LOADER_NO_RECORD,
                                   "carries no platform record), this emulator runs platform gen1" },
                      LoaderCase { "not_a_library", "/etc/hostname", "not a plug-in library" },
                      LoaderCase { "a_directory", "/tmp", "plug-in library: /tmp is a directory" }),
    [](const auto& info) { return std::string(info.param.name); });

// The phones' rules, each broken by one fixture: nubesko-check-plugin names the finding and
// fails, the emulator warns of the same finding and runs the library; the fixture that keeps
// them all passes both without a word.
struct RuleCase
{
    const char* name;
    const char* fixture;
    const char* finding; // null: none
    // A symbol version need: a sanitized build has none of it, its runtime defining the
    // symbols (reallocarray, sized delete) without versions.
    bool versionNeed { false };
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, CheckFailsAndLoaderWarnsOfEachBrokenRule)
{
    const RuleCase& c = GetParam();
    if (c.versionNeed && NUBESKO_TEST_SANITIZED)
        GTEST_SKIP() << "a sanitizer's runtime defines the symbol without a version";
    const std::string library = std::string(RULES_FIXTURE_DIR) + "/libtest-rules-" + c.fixture + ".so";
    // A sanitized build's libraries need the sanitizers' runtimes too.
    ProcessResult check = runProcess({ NUBESKO_CHECK_PLUGIN, "--build", "gen1",
                                       NUBESKO_TEST_SANITIZED ? "--sanitized" : "--quiet", library });
    // The fixtures make no plug-in object: the load, where the warnings come, is what counts.
    ProcessResult info = runProcess({ NUBESKO_EMU, "--build", "gen1", "--info", "--name", "Rules", "--library", library });
    EXPECT_NE(info.err.find("createInstance returned no plug-in"), std::string::npos) << info.err;
    if (!c.finding) {
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_TRUE(check.out.empty() || check.out.find(library + ": ok: platform gen1, ") == 0) << check.out;
        EXPECT_EQ(info.err.find("would refuse"), std::string::npos) << info.err;
        return;
    }
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.out.find(library + ": " + c.finding), std::string::npos) << check.out;
    EXPECT_NE(info.err.find(library + ": the phones would refuse it: " + c.finding), std::string::npos) << info.err;
}

INSTANTIATE_TEST_SUITE_P(
    Emulator, Rules,
    ::testing::Values(RuleCase { "keeps_every_rule", "keeps", nullptr },
                      RuleCase { "linked_against_the_platform", "platform_library", "needs libnubesko-platform-gen1.so" },
                      RuleCase { "search_path_of_its_own", "platform_library", "has a library search path of its own" },
                      RuleCase { "sized_delete", "sized_delete", "references sized operator delete" },
                      RuleCase { "newer_runtime_version", "sized_delete", "needs CXXABI_1.3.9", true },
                      RuleCase { "newer_c_library", "newer_c_library", "needs GLIBC_2.26", true },
                      RuleCase { "extra_export", "extra_export", "exports 1 symbol besides the five entry points (helperLeftVisible" }),
    [](const auto& info) { return std::string(info.param.name); });

// The checker's verdicts: a missing entry point, no platform record, a record for another
// build, a file that is no library, and a command-line mistake.
TEST(Emulator, CheckerStatusIsItsVerdict)
{
    ProcessResult noRecord = runProcess({ NUBESKO_CHECK_PLUGIN, LOADER_NO_RECORD });
    EXPECT_EQ(noRecord.status, 1);
    EXPECT_NE(noRecord.out.find("carries no platform record"), std::string::npos) << noRecord.out;
    ProcessResult missing = runProcess({ NUBESKO_CHECK_PLUGIN, LOADER_MISSING_ENTRY_POINT });
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("does not export the entry point getSettingInfo"), std::string::npos) << missing.out;
    ProcessResult otherBuild = runProcess({ NUBESKO_CHECK_PLUGIN, "--build", "gen3-y75", NUBESKO_GEN1_LIBRARY });
    EXPECT_EQ(otherBuild.status, 1);
    EXPECT_NE(otherBuild.out.find("is built for platform gen1, the build needs platform gen3"), std::string::npos)
        << otherBuild.out;
    ProcessResult notLibrary = runProcess({ NUBESKO_CHECK_PLUGIN, "/etc/hostname" });
    EXPECT_EQ(notLibrary.status, 1);
    EXPECT_NE(notLibrary.out.find("/etc/hostname: not an ELF shared library"), std::string::npos) << notLibrary.out;
    ProcessResult passes = runProcess({ NUBESKO_CHECK_PLUGIN, "--build", "gen1",
                                        NUBESKO_TEST_SANITIZED ? "--sanitized" : "--quiet", NUBESKO_GEN1_LIBRARY });
    EXPECT_EQ(passes.status, 0) << passes.out;
    for (const std::vector<std::string>& mistake : std::vector<std::vector<std::string>> {
             { NUBESKO_CHECK_PLUGIN }, { NUBESKO_CHECK_PLUGIN, "--build", "gen9", NUBESKO_GEN1_LIBRARY } }) {
        ProcessResult run = runProcess(mistake);
        EXPECT_EQ(run.status, 2) << run.err;
    }
}

// A library named without a slash is the file of that name here, as every other FILE of the
// command line is, not a name for the dynamic loader's search path.
TEST(Emulator, LibraryWithoutASlashIsAFileInTheWorkingDirectory)
{
    // A folder on no search path of the emulator's (its build tree's are).
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "library-here";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(NUBESKO_GEN1_LIBRARY, folder / "libhere-gen1.so",
                               std::filesystem::copy_options::overwrite_existing);
    ProcessResult run = runProcess({ NUBESKO_EMU, "--build", "gen1", "--info", "--library", "libhere-gen1.so" },
                                   folder.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("pluginName: Nubesko\n"), std::string::npos) << run.out;
    ProcessResult elsewhere = runProcess({ NUBESKO_EMU, "--build", "gen1", "--info", "--library", "libhere-gen1.so" },
                                         NUBESKO_EMU_DIR);
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_NE(elsewhere.err.find("not found: libhere-gen1.so"), std::string::npos) << elsewhere.err;
}

// Both spellings of an option's value, through the launcher.
TEST(Emulator, InfoPrintsWhatTheRealLibraryAnswers)
{
    // The first two leave the choice of library to the emulator; the third names the gen1 library
    // itself and puts --info first, so the order of the options must not matter either.
    const std::string spellings[] = { "--build gen1 --info", "--build=gen1 --info",
                                      "--info --build=gen1 --library=" + std::string(NUBESKO_GEN1_LIBRARY) };
    for (const std::string& options : spellings) {
        SCOPED_TRACE(options);
        ProcessResult run = runEmulator(options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("pluginName: Nubesko\n"), std::string::npos) << run.out;
        // The corners are inclusive: 20 to 219 is 200 pixels across and 90 to 189 is 100 down.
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
                                 "settings", "expect-message", "expect-no-message", "expect-plugin", "quit", "suspend", "resume",
                                 "focus", "edit-mode", "move", "language", "expect-screenshot" })
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    ProcessResult direct = runEmulator("--help --build gen1");
    EXPECT_EQ(direct.out, help.out);

    ProcessResult version = runEmulator("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.compare(0, 22, "nubesko-emu (Nubesko) "), 0) << version.out;

    for (const char* mistake : { "--build gen1 --frobnicate", "--build", "--info", "--build gen1 --info --name x/y",
                                 "--build gen1 --info --name .." }) {
        ProcessResult run = runEmulator(mistake);
        EXPECT_EQ(run.status, 2) << mistake;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The entries of one table of the manual: each one's name column (where the help starts two
// blanks later, or the whole line when the help goes below). `skipIntro` passes over the
// section's opening paragraph, up to its first blank line.
std::vector<std::string> manualEntries(const std::string& manual, const std::string& section, bool skipIntro)
{
    std::vector<std::string> names;
    size_t at = manual.find("\n" + section + "\n");
    if (at == std::string::npos)
        return names;
    std::istringstream lines(manual.substr(at + section.size() + 2));
    std::string line;
    bool inIntro = skipIntro;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            if (!inIntro)
                break;
            inIntro = false;
            continue;
        }
        if (inIntro || line.compare(0, 2, "  ") != 0 || line[2] == ' ')
            continue;
        const size_t gap = line.find("  ", 2);
        names.push_back(line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2));
    }
    return names;
}

// The first cells of the README table under `header`.
std::vector<std::string> readmeCells(const std::string& readme, const std::string& header)
{
    std::vector<std::string> cells;
    size_t at = readme.find("\n" + header + "\n");
    if (at == std::string::npos)
        return cells;
    std::istringstream lines(readme.substr(at + header.size() + 2));
    std::string line;
    std::getline(lines, line);   // |---|---|
    while (std::getline(lines, line) && line.compare(0, 2, "| ") == 0)
        cells.push_back(line.substr(2, line.find(" |", 2) - 2));
    return cells;
}

std::string withoutBackquotes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    return text;
}

// emulator/README.md's tables of script commands and window keys say what --help says: each
// command of the manual has its rows and no other is there, and the key table names the
// manual's keys, in its order (a row may name several, "F1 / F2").
TEST(Emulator, ReadmeTablesAreTheManuals)
{
    const ProcessResult help = runEmulator("--help");
    ASSERT_EQ(help.status, 0) << help.err;
    std::ifstream file(NUBESKO_EMULATOR_README);
    std::stringstream readme;
    readme << file.rdbuf();
    ASSERT_FALSE(readme.str().empty()) << NUBESKO_EMULATOR_README;

    std::set<std::string> manualCommands;
    for (const std::string& usage : manualEntries(help.out, "Script commands:", true))
        manualCommands.insert(usage.substr(0, usage.find(' ')));
    std::set<std::string> readmeCommands;
    for (const std::string& cell : readmeCells(readme.str(), "| command | what it does |")) {
        // The first `...` of the cell: the command and its arguments.
        const size_t open = cell.find('`');
        const std::string usage = cell.substr(open + 1, cell.find('`', open + 1) - open - 1);
        readmeCommands.insert(usage.substr(0, usage.find(' ')));
    }
    EXPECT_GE(manualCommands.size(), 20u);
    EXPECT_EQ(readmeCommands, manualCommands);

    std::vector<std::string> readmeKeys;
    for (const std::string& cell : readmeCells(readme.str(), "| keys | what they do |")) {
        const std::string keys = withoutBackquotes(cell);
        for (size_t start = 0;;) {
            const size_t slash = keys.find(" / ", start);
            readmeKeys.push_back(keys.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 3;
        }
    }
    const std::vector<std::string> manualKeys = manualEntries(help.out, "Window keys:", false);
    EXPECT_GE(manualKeys.size(), 20u);
    EXPECT_EQ(readmeKeys, manualKeys);
}

// The README's table of units names every header and source of the emulator's rooms.
TEST(Emulator, ReadmeNamesEveryUnit)
{
    std::ifstream file(NUBESKO_EMULATOR_README);
    std::stringstream readme;
    readme << file.rdbuf();
    const std::string emulator = std::filesystem::path(NUBESKO_EMULATOR_README).parent_path().string();
    int units = 0;
    for (const char* room : { "system", "messages", "screen", "framework", "commands", "script", "window", "control", "app" }) {
        for (const auto& entry : std::filesystem::directory_iterator(emulator + "/" + room)) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp")
                continue;
            const std::string unit = std::string(room) + "/" + entry.path().stem().string();
            ++units;
            EXPECT_NE(readme.str().find("`" + unit + "."), std::string::npos)
                << unit << " (" << name << ") is not in the README's table";
        }
    }
    EXPECT_GT(units, 30);
}

// Every build's library in every platform's emulator: the emulator of the build's own
// platform loads it, every other one refuses it in one line naming both platforms.
TEST(Emulator, LibraryLoadsOnlyIntoItsOwnPlatform)
{
    for (const char* platform : kNubeskoPlatforms) {
        for (const NubeskoBuild& build : kNubeskoBuilds) {
            SCOPED_TRACE(std::string(build.name) + " in the " + platform + " emulator");
            // This path goes through runEmulator's splitting at spaces, so the plug-in directory
            // must not have a space in its name.
            const std::string library = std::string(NUBESKO_PLUGIN_DIR) + "/libnubesko-" + build.name + ".so";
            // The platform's emulator is started directly. The launcher would pick the emulator
            // that fits --build, and the mismatched pairs could not be formed.
            ProcessResult run = runEmulator(std::string("--build ") + build.name + " --info --library " + library,
                                        std::string(NUBESKO_EMU_DIR) + "/nubesko-emu-" + platform);
            // One side is made a std::string so that the texts are compared and not the two
            // pointers.
            if (std::string(build.platform) == platform) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_NE(run.out.find("pluginName: Nubesko\n"), std::string::npos) << run.out;
                continue;
            }
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            // The whole error text is compared here, so a change to the loader's wording has to be
            // repeated in this test.
            EXPECT_EQ(run.err, "nubesko-emu: " + library + " is built for platform " + build.platform
                                   + ", this emulator runs platform " + platform
                                   + " (nubesko-emu --build picks the emulator of a build)\n");
        }
    }
}

// A small ELF file: the header, one program header of type PT_NOTE, and the note segment,
// in either class and byte order, as the phone's 32-bit ARM libraries or any other might be.
struct ElfFixture
{
    bool wide = true;           // ELFCLASS64
    bool bigEndian = false;
    std::string notes;          // the note segment, already encoded (see note())
    uint64_t segmentAlign = 4;
    // The count written into the ELF header. bytes() writes one program header whatever this says,
    // so 0 hides it and 0xffff announces a table far longer than the file.
    int headerCount = 1;
    uint64_t segmentOffsetShift = 0;    // moves the segment's offset (past the file's end)

    // Encodes the low `width` bytes of the value in the fixture's byte order. Byte i, counted from
    // the lowest, goes to index i or, for big-endian, to width - 1 - i: put(0x0102, 2) gives 02 01
    // or 01 02. The width may be at most 8, since a 64-bit value cannot be shifted by 64 or more.
    std::string put(uint64_t value, int width) const
    {
        std::string bytes(size_t(width), '\0');
        for (int i = 0; i < width; ++i)
            bytes[size_t(bigEndian ? width - 1 - i : i)] = char(value >> (8 * i) & 0xff);
        return bytes;
    }

    std::string note(const std::string& owner, uint32_t type, const std::string& description) const
    {
        return rawNote(owner + '\0', type, description + '\0');
    }

    // A note whose owner and description are exactly these bytes (their sizes say so), NUL
    // or none; the padding after each is zeros.
    std::string rawNote(const std::string& owner, uint32_t type, const std::string& description) const
    {
        auto padded = [&](std::string text) {
            text.resize((text.size() + segmentAlign - 1) / segmentAlign * segmentAlign, '\0');
            return text;
        };
        return put(owner.size(), 4) + put(description.size(), 4) + put(type, 4) + padded(owner) + padded(description);
    }

    // Leaves `notes` empty on purpose: note() encodes by the byte order and alignment set here, so
    // the caller can fill them in only afterwards.
    static ElfFixture of(bool wide, bool bigEndian, uint64_t segmentAlign = 4, int headerCount = 1,
                         uint64_t segmentOffsetShift = 0)
    {
        ElfFixture elf;
        elf.wide = wide;
        elf.bigEndian = bigEndian;
        elf.segmentAlign = segmentAlign;
        elf.headerCount = headerCount;
        elf.segmentOffsetShift = segmentOffsetShift;
        return elf;
    }

    // Lays the file out as ELF header, program header and notes without gaps. The notes begin at
    // 64 + 56 = 120 in the 64-bit class and at 52 + 32 = 84 in the 32-bit class.
    std::string bytes() const
    {
        const int address = wide ? 8 : 4;
        const uint64_t headerSize = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        const uint64_t entrySize = wide ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
        std::string file = ELFMAG;
        file += char(wide ? ELFCLASS64 : ELFCLASS32);
        file += char(bigEndian ? ELFDATA2MSB : ELFDATA2LSB);
        file += char(EV_CURRENT);
        // Fills the rest of the 16 identification bytes with zeros, so that the numeric fields
        // start at their fixed place.
        file.resize(EI_NIDENT, '\0');
        // The fields must follow the order of Elf64_Ehdr and Elf32_Ehdr, which is the same for
        // both; only the entry point and the two table offsets change width. The program header
        // table is said to start right after this header, and there is no section table.
        file += put(ET_DYN, 2) + put(wide ? EM_X86_64 : EM_ARM, 2) + put(EV_CURRENT, 4) + put(0, address)
            + put(headerSize, address) + put(0, address) + put(0, 4) + put(headerSize, 2) + put(entrySize, 2)
            + put(uint64_t(headerCount), 2) + put(0, 2) + put(0, 2) + put(0, 2);
        // Only the recorded offset is shifted. The notes themselves still follow the program
        // header, so a shift of 4096 points beyond the file's end.
        const uint64_t offset = headerSize + entrySize + segmentOffsetShift;
        // The two classes order this header differently: the flags come second in the 64-bit form,
        // but just before the alignment in the 32-bit form.
        if (wide)
            file += put(PT_NOTE, 4) + put(PF_R, 4) + put(offset, 8) + put(0, 8) + put(0, 8) + put(notes.size(), 8)
                + put(notes.size(), 8) + put(segmentAlign, 8);
        else
            file += put(PT_NOTE, 4) + put(offset, 4) + put(0, 4) + put(0, 4) + put(notes.size(), 4)
                + put(notes.size(), 4) + put(PF_R, 4) + put(segmentAlign, 4);
        return file + notes;
    }
};

TEST(Emulator, PlatformRecordOfEveryClassAndByteOrder)
{
    struct Row
    {
        const char* name;
        ElfFixture elf;
        std::string (*notes)(const ElfFixture& elf);
        const char* mentions;
    };
    auto record = [](const ElfFixture& elf) { return elf.note("GNU", 3, "build-id") + elf.note("Nubesko", 1, "gen2-r1"); };
    const Row rows[] = {
        { "64-bit little-endian", ElfFixture::of(true, false), record, "is built for platform gen2-r1, this emulator runs platform gen1" },
        { "64-bit big-endian", ElfFixture::of(true, true), record, "is built for platform gen2-r1, this emulator runs platform gen1" },
        { "32-bit little-endian", ElfFixture::of(false, false), record, "is built for platform gen2-r1, this emulator runs platform gen1" },
        { "32-bit big-endian", ElfFixture::of(false, true), record, "is built for platform gen2-r1, this emulator runs platform gen1" },
        { "notes padded to 8", ElfFixture::of(true, false, 8), record, "is built for platform gen2-r1" },
        { "another owner", ElfFixture::of(false, false),
          [](const ElfFixture& elf) { return elf.note("Other", 1, "gen2-r1"); }, "carries no platform record" },
        { "another type", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.note("Nubesko", 2, "gen2-r1"); }, "carries no platform record" },
        { "note longer than its segment", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.note("Nubesko", 1, "gen2-r1").substr(0, 22); },
          "carries no platform record" },
        { "empty platform name", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.note("Nubesko", 1, ""); }, "carries no platform record" },
        // The padding after the name is zeros, so only the record's own size tells that its
        // NUL is missing.
        { "platform name without its NUL", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.rawNote(std::string("Nubesko", 8), 1, "gen2-r1"); },
          "carries no platform record" },
        { "platform name with bytes after its NUL", ElfFixture::of(false, false),
          [](const ElfFixture& elf) { return elf.rawNote(std::string("Nubesko", 8), 1, std::string("gen2-r1\0x", 9)); },
          "is built for platform gen2-r1," },
        { "owner without its NUL", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.rawNote("Nubesko", 1, std::string("gen2-r1", 8)); },
          "carries no platform record" },
        { "owner with more after it", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.note("Nubesko2", 1, "gen2-r1"); }, "carries no platform record" },
        { "platform name of the longest length", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.note("Nubesko", 1, std::string(64, 'p')); },
          "is built for platform pppp" },
        { "platform name too long", ElfFixture::of(true, false),
          [](const ElfFixture& elf) { return elf.note("Nubesko", 1, std::string(65, 'p')); },
          "carries no platform record" },
        { "segment past the end", ElfFixture::of(true, false, 4, 1, 4096), record, "is cut short (it has 176 bytes, its segments end at byte 4272)" },
        // An offset so large that offset and size wrap around to a small end.
        { "segment whose end wraps around", ElfFixture::of(true, false, 4, 1, 0xFFFFFFFFFFFFFF7Eull), record,
          "its segments end at byte 18446744073709551615" },
        { "header count out of range", ElfFixture::of(false, true, 4, 0xffff), record, "not a plug-in library" },
        { "no program headers", ElfFixture::of(true, false, 4, 0), record, "not a plug-in library" },
    };
    const std::string path = ::testing::TempDir() + "/loader-fixture.so";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ElfFixture elf = row.elf;
        elf.notes = row.notes(elf);
        std::ofstream(path, std::ios::binary) << elf.bytes();
        ProcessResult run = runInfo(path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(row.mentions), std::string::npos) << run.err;
    }

    // A record of the emulator's own platform gets the file as far as dlopen, which refuses
    // a file that is no shared object.
    ElfFixture own = ElfFixture::of(false, true);
    own.notes = own.note("Nubesko", 1, "gen1");
    std::ofstream(path, std::ios::binary) << own.bytes();
    ProcessResult run = runInfo(path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot load plug-in library"), std::string::npos) << run.err;
}

// Where the lengths below fall in the build's own library, of either class: 64-bit natively,
// 32-bit on the phones' CPU.
struct LibraryLayout
{
    size_t headerSize { 0 }, programHeadersAt { 0 }, programHeaderSize { 0 }, noteAt { 0 };
};

template <typename Ehdr, typename Phdr>
LibraryLayout layoutOf(const std::string& library)
{
    LibraryLayout layout;
    Ehdr header;
    memcpy(&header, library.data(), sizeof header);
    layout.headerSize = sizeof(Ehdr);
    layout.programHeadersAt = size_t(header.e_phoff);
    layout.programHeaderSize = sizeof(Phdr);
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Phdr segment;
        memcpy(&segment, library.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_NOTE)
            layout.noteAt = size_t(segment.p_offset);
    }
    return layout;
}

// A library cut short (a build or a copy still being written) at every class of length: each
// is one line and status 1, where mapping it would have ended the emulator with SIGBUS.
TEST(Emulator, TruncatedLibraryIsOneLineNotACrash)
{
    const std::string library = readFile(NUBESKO_GEN1_LIBRARY);
    ASSERT_GT(library.size(), sizeof(Elf64_Ehdr));
    const unsigned char elfClass = static_cast<unsigned char>(library[EI_CLASS]);
    ASSERT_TRUE(elfClass == ELFCLASS64 || elfClass == ELFCLASS32) << int(elfClass);
    const LibraryLayout layout = elfClass == ELFCLASS64 ? layoutOf<Elf64_Ehdr, Elf64_Phdr>(library)
                                                        : layoutOf<Elf32_Ehdr, Elf32_Phdr>(library);
    ASSERT_NE(layout.noteAt, 0u);
    const std::string headerNeeds = "its ELF header needs " + std::to_string(layout.headerSize);
    const struct {
        const char* name;
        size_t length;
        std::string mentions;
    } cases[] = {
        { "inside the identification", 10, "its ELF identification needs 16" },
        { "inside the ELF header", 40, headerNeeds },
        { "inside the program headers", layout.programHeadersAt + layout.programHeaderSize / 2, "its program headers end at byte" },
        { "inside the platform record", layout.noteAt + 8, "its segments end at byte" },
        { "inside the segments, 1000 bytes", 1000, "its segments end at byte" },
        { "inside the segments, 20000 bytes", 20000, "its segments end at byte" },
        { "just short of the end", library.size() - 1, "its section headers end at byte" },
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.length, library.size());
        const std::string cut = dir.write("cut.so", library.substr(0, c.length));
        ProcessResult run = runInfo(cut);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(cut + " is cut short (it has " + std::to_string(c.length) + " bytes, " + c.mentions),
                  std::string::npos)
            << run.err;
    }
}

} // namespace
