// The loader's one-line errors: a library that is not there, one that lacks an entry point,
// one that needs a platform symbol the emulator does not have, and one built for another
// platform or for none; the platform record read from ELF files of every class and byte order.

#include "childprocess.h"

#include <NubeskoBuilds.h>

#include <gtest/gtest.h>

#include <elf.h>
#include <stdint.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// `options` are split at spaces.
ProcessResult runEmulator(const std::string& options, const std::string& program = NUBESKO_EMU)
{
    std::vector<std::string> words = { program };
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
                                   "undefined platform symbol Platform::functionTheEmulatorLacks(int)" },
                      LoaderCase { "no_platform_record", LOADER_NO_RECORD,
                                   "carries no platform record), this emulator runs platform gen1" },
                      LoaderCase { "not_a_library", "/etc/hostname", "not a plug-in library" },
                      LoaderCase { "a_directory", "/tmp", "plug-in library: /tmp is a directory" }),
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
                                 "settings", "expect-message", "expect-no-message", "expect-plugin", "quit", "suspend", "resume",
                                 "focus", "edit-mode", "move", "language", "expect-screenshot" })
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

// Every build's library in every platform's emulator: the emulator of the build's own
// platform loads it, every other one refuses it in one line naming both platforms.
TEST(Emulator, LibraryLoadsOnlyIntoItsOwnPlatform)
{
    for (const char* platform : kNubeskoPlatforms) {
        for (const NubeskoBuild& build : kNubeskoBuilds) {
            SCOPED_TRACE(std::string(build.name) + " in the " + platform + " emulator");
            const std::string library = std::string(NUBESKO_PLUGIN_DIR) + "/libnubesko-" + build.name + ".so";
            ProcessResult run = runEmulator(std::string("--build ") + build.name + " --info --library " + library,
                                        std::string(NUBESKO_EMU_DIR) + "/nubesko-emu-" + platform);
            if (std::string(build.platform) == platform) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_NE(run.out.find("pluginName: Nubesko\n"), std::string::npos) << run.out;
                continue;
            }
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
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
    int headerCount = 1;
    uint64_t segmentOffsetShift = 0;    // moves the segment's offset (past the file's end)

    std::string put(uint64_t value, int width) const
    {
        std::string bytes(size_t(width), '\0');
        for (int i = 0; i < width; ++i)
            bytes[size_t(bigEndian ? width - 1 - i : i)] = char(value >> (8 * i) & 0xff);
        return bytes;
    }

    std::string note(const std::string& owner, uint32_t type, const std::string& description) const
    {
        auto padded = [&](std::string text) {
            text.push_back('\0');
            text.resize((text.size() + segmentAlign - 1) / segmentAlign * segmentAlign, '\0');
            return text;
        };
        return put(owner.size() + 1, 4) + put(description.size() + 1, 4) + put(type, 4) + padded(owner)
            + padded(description);
    }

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

    std::string bytes() const
    {
        const int address = wide ? 8 : 4;
        const uint64_t headerSize = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        const uint64_t entrySize = wide ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
        std::string file = ELFMAG;
        file += char(wide ? ELFCLASS64 : ELFCLASS32);
        file += char(bigEndian ? ELFDATA2MSB : ELFDATA2LSB);
        file += char(EV_CURRENT);
        file.resize(EI_NIDENT, '\0');
        file += put(ET_DYN, 2) + put(wide ? EM_X86_64 : EM_ARM, 2) + put(EV_CURRENT, 4) + put(0, address)
            + put(headerSize, address) + put(0, address) + put(0, 4) + put(headerSize, 2) + put(entrySize, 2)
            + put(uint64_t(headerCount), 2) + put(0, 2) + put(0, 2) + put(0, 2);
        const uint64_t offset = headerSize + entrySize + segmentOffsetShift;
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
        { "segment past the end", ElfFixture::of(true, false, 4, 1, 4096), record, "not a plug-in library" },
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

} // namespace
