#include "system/PluginRules.h"

#include "system/PlatformRecord.h"

#include <Integers.h>
#include <cxxabi.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace PluginRules {

namespace {

const char* const kEntryPoints[] = { "createInstance", "destroyInstance", "getSettingInfo", "isActivated",
                                     "isUserRemovable" };
const char* const kRuntimes[] = { "libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1" };
const char* const kSanitizerRuntimes[] = { "libasan.so.", "libubsan.so." };
// Beyond this many, the undefined symbols that are not the platform's are counted, not named.
constexpr size_t kMaxNamedSymbols = 20;

// An ELF file opened for reading: read into memory (ELF_C_READ), never mapped, so that a file
// cut short while it is read gives an error, not a SIGBUS.
class ElfFile
{
public:
    ~ElfFile()
    {
        if (m_elf)
            elf_end(m_elf);
        if (m_fd >= 0)
            close(m_fd);
    }

    bool open(const std::string& path)
    {
        if (elf_version(EV_CURRENT) == EV_NONE)
            return false;
        // O_NONBLOCK: a FIFO put where a library is expected must not hang the check.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info;
        if (m_fd < 0 || fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        m_elf = elf_begin(m_fd, ELF_C_READ, nullptr);
        return m_elf && elf_kind(m_elf) == ELF_K_ELF;
    }

    Elf* elf() const { return m_elf; }

private:
    int m_fd { -1 };
    Elf* m_elf { nullptr };
};

std::string machineName(GElf_Half machine)
{
    switch (machine) {
    case EM_ARM: return "ARM";
    case EM_X86_64: return "x86-64";
    case EM_386: return "Intel 80386";
    case EM_AARCH64: return "AArch64";
    default: return "machine " + std::to_string(machine);
    }
}

// The first glibc of each CPU's ABI: what the phones' C library (and any older one) has.
std::string glibcBase(GElf_Half machine)
{
    switch (machine) {
    case EM_ARM: return "2.4";
    case EM_X86_64: return "2.2.5";
    case EM_AARCH64: return "2.17";
    case EM_386: return "2.0";
    default: return "";
    }
}

// Dotted version numbers compared field by field ("2.14" > "2.4").
bool versionGreater(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        unsigned long x = 0, y = 0;
        while (i < a.size() && a[i] != '.')
            x = x * 10 + static_cast<unsigned long>(a[i++] - '0');
        while (j < b.size() && b[j] != '.')
            y = y * 10 + static_cast<unsigned long>(b[j++] - '0');
        if (x != y)
            return x > y;
        ++i;
        ++j;
    }
    return false;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// Sized operator delete and delete[] (C++14, CXXABI_1.3.9): the size is an unsigned long on
// 64-bit CPUs (m), an unsigned int on 32-bit ones (j), aligned forms included.
bool isSizedDelete(const std::string& symbol)
{
    return (startsWith(symbol, "_ZdlPv") || startsWith(symbol, "_ZdaPv")) && symbol.size() > 6
        && (symbol[6] == 'm' || symbol[6] == 'j');
}

// The first name of a mangled nested name ("9ClockLine" of _ZN9ClockLineD1Ev), or "".
std::string outerScope(const std::string& symbol)
{
    if (!startsWith(symbol, "_ZN"))
        return "";
    size_t at = 3;
    while (at < symbol.size() && (symbol[at] == 'K' || symbol[at] == 'V' || symbol[at] == 'r'))
        ++at;
    size_t digits = at;
    while (digits < symbol.size() && symbol[digits] >= '0' && symbol[digits] <= '9')
        ++digits;
    if (digits == at || digits - at > 4)
        return "";
    const size_t length = size_t(parseInteger(symbol.substr(at, digits - at), 0, 9999).value_or(0));
    if (digits + length > symbol.size())
        return "";
    return symbol.substr(at, digits + length - at);
}

bool definesScope(const std::set<std::string>& defined, const std::string& scope)
{
    for (const char* prefix : { "_ZN", "_ZNK", "_ZTV", "_ZTI", "_ZTS" }) {
        auto it = defined.lower_bound(prefix + scope);
        if (it != defined.end() && startsWith(*it, (prefix + scope).c_str()))
            return true;
    }
    return false;
}

struct Symbol
{
    std::string name;
    bool undefined;
    bool weak;
    bool exported;       // defined, global or weak, visible outside
    bool versioned;      // an undefined symbol bound to a needed library's version
};

// What the dynamic section, the dynamic symbols and their versions say.
struct Contents
{
    GElf_Half machine { EM_NONE };
    bool shared { false };
    std::vector<std::string> needed;
    std::vector<std::string> searchPaths;
    std::vector<std::string> versions;
    std::vector<Symbol> symbols;
    std::set<std::string> defined;     // every defined symbol, of .symtab too
    GElf_Word flags { 0 };
    int armArchitecture { -1 };        // Tag_CPU_arch of .ARM.attributes; -1: none given
};

// Tag_CPU_arch values (the ARM EABI's build attributes): 4 is ARMv5TE, 5 ARMv5TEJ, 6 ARMv6.
constexpr int kArmV5TEJ = 5;
constexpr GElf_Word kArmHardFloat = 0x400; // EF_ARM_ABI_FLOAT_HARD
constexpr unsigned kArmAttributes = 0x70000003; // SHT_ARM_ATTRIBUTES

// An unsigned LEB128 number at `at`, moving `at` past it; false at the end of the data.
bool readUleb(const unsigned char* data, size_t size, size_t* at, unsigned long long* value)
{
    *value = 0;
    for (unsigned shift = 0; *at < size && shift < 64; shift += 7) {
        const unsigned char byte = data[(*at)++];
        *value |= static_cast<unsigned long long>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Tag_CPU_arch from the "aeabi" file attributes of an .ARM.attributes section, or -1. The
// section: 'A', then per vendor a 32-bit length (little-endian, as every ARM EABI file the
// phones take), the vendor's name, and sub-sections of a tag, a 32-bit length and attributes:
// tag numbers with an integer, or a text for tags 4, 5, 67 and the odd ones above 32.
int armArchitecture(const unsigned char* data, size_t size)
{
    auto word = [&](size_t at) {
        return static_cast<unsigned long long>(data[at]) | static_cast<unsigned long long>(data[at + 1]) << 8
            | static_cast<unsigned long long>(data[at + 2]) << 16 | static_cast<unsigned long long>(data[at + 3]) << 24;
    };
    if (size < 1 || data[0] != 'A')
        return -1;
    size_t vendor = 1;
    while (vendor + 4 <= size) {
        const unsigned long long length = word(vendor);
        if (length < 4 || length > size - vendor)
            return -1;
        const size_t end = vendor + size_t(length);
        const size_t name = vendor + 4;
        const void* nul = memchr(data + name, '\0', end - name);
        if (!nul)
            return -1;
        if (strcmp(reinterpret_cast<const char*>(data + name), "aeabi") == 0) {
            size_t sub = size_t(static_cast<const unsigned char*>(nul) - data) + 1;
            while (sub + 5 <= end) {
                const unsigned char kind = data[sub];
                const unsigned long long subLength = word(sub + 1);
                if (subLength < 5 || subLength > end - sub)
                    return -1;
                const size_t subEnd = sub + size_t(subLength);
                size_t at = sub + 5;
                while (kind == 1 && at < subEnd) { // 1: the attributes of the whole file
                    unsigned long long tag = 0;
                    unsigned long long value = 0;
                    if (!readUleb(data, subEnd, &at, &tag))
                        return -1;
                    if (tag == 4 || tag == 5 || tag == 67 || (tag > 32 && tag % 2 == 1)) {
                        const void* textEnd = memchr(data + at, '\0', subEnd - at);
                        if (!textEnd)
                            return -1;
                        at = size_t(static_cast<const unsigned char*>(textEnd) - data) + 1;
                        continue;
                    }
                    if (!readUleb(data, subEnd, &at, &value))
                        return -1;
                    if (tag == 32) { // Tag_compatibility: a number and a text
                        const void* textEnd = memchr(data + at, '\0', subEnd - at);
                        if (!textEnd)
                            return -1;
                        at = size_t(static_cast<const unsigned char*>(textEnd) - data) + 1;
                        continue;
                    }
                    if (tag == 6)
                        return int(value);
                }
                sub = subEnd;
            }
        }
        vendor = end;
    }
    return -1;
}

// Each entry of a section of fixed-size entries from index `first` on, with its index, until
// one does not read: a header without an entry size (a damaged file) has none.
template <typename Entry, typename Use>
void forEachEntry(const GElf_Shdr& sh, Elf_Data* data, size_t first, Entry* (*read)(Elf_Data*, int, Entry*), Use use)
{
    const size_t count = sh.sh_entsize ? sh.sh_size / sh.sh_entsize : 0;
    for (size_t i = first; data && i < count; ++i) {
        Entry entry;
        if (!read(data, int(i), &entry))
            break;
        use(entry, i);
    }
}

// DT_NEEDED, DT_RPATH and DT_RUNPATH of the dynamic section.
void readDynamic(Elf* elf, const GElf_Shdr& sh, Elf_Data* data, Contents* contents)
{
    forEachEntry(sh, data, 0, gelf_getdyn, [&](const GElf_Dyn& entry, size_t) {
        if (entry.d_tag != DT_NEEDED && entry.d_tag != DT_RPATH && entry.d_tag != DT_RUNPATH)
            return;
        const char* text = elf_strptr(elf, sh.sh_link, entry.d_un.d_val);
        if (!text)
            return;
        (entry.d_tag == DT_NEEDED ? contents->needed : contents->searchPaths).push_back(text);
    });
}

std::vector<GElf_Versym> readVersionIndexes(Elf_Data* data)
{
    const size_t count = data->d_size / sizeof(GElf_Versym);
    std::vector<GElf_Versym> versym(count);
    for (size_t i = 0; i < count; ++i) {
        GElf_Versym entry;
        if (gelf_getversym(data, int(i), &entry))
            versym[i] = entry;
    }
    return versym;
}

// The versions needed of other libraries, and the indexes that symbols bound to them carry.
void readVersionNeeds(Elf* elf, const GElf_Shdr& sh, Elf_Data* data, Contents* contents, std::set<GElf_Half>* indexes)
{
    int offset = 0;
    GElf_Verneed need;
    for (GElf_Word n = 0; n < sh.sh_info && gelf_getverneed(data, offset, &need); ++n) {
        int auxOffset = offset + int(need.vn_aux);
        GElf_Vernaux aux;
        for (GElf_Half a = 0; a < need.vn_cnt && gelf_getvernaux(data, auxOffset, &aux); ++a) {
            if (const char* name = elf_strptr(elf, sh.sh_link, aux.vna_name))
                contents->versions.push_back(name);
            indexes->insert(aux.vna_other);
            if (aux.vna_next == 0)
                break;
            auxOffset += int(aux.vna_next);
        }
        if (need.vn_next == 0)
            break;
        offset += int(need.vn_next);
    }
}

// Every defined symbol of .symtab.
void readDefinedSymbols(Elf* elf, const GElf_Shdr& sh, Elf_Data* data, Contents* contents)
{
    // Entry 0 is the null symbol.
    forEachEntry(sh, data, 1, gelf_getsym, [&](const GElf_Sym& symbol, size_t) {
        const char* name = elf_strptr(elf, sh.sh_link, symbol.st_name);
        if (name && *name && symbol.st_shndx != SHN_UNDEF)
            contents->defined.insert(name);
    });
}

void readDynamicSymbols(Elf* elf, Elf_Scn* dynsym, const GElf_Shdr& dynsymHeader, const std::vector<GElf_Versym>& versym,
                        const std::set<GElf_Half>& neededVersionIndexes, Contents* contents)
{
    Elf_Data* data = elf_getdata(dynsym, nullptr);
    forEachEntry(dynsymHeader, data, 1, gelf_getsym, [&](const GElf_Sym& symbol, size_t i) {
        const char* name = elf_strptr(elf, dynsymHeader.sh_link, symbol.st_name);
        if (!name || !*name)
            return;
        const unsigned bind = GELF_ST_BIND(symbol.st_info);
        const unsigned visibility = GELF_ST_VISIBILITY(symbol.st_other);
        Symbol entry;
        entry.name = name;
        entry.undefined = symbol.st_shndx == SHN_UNDEF;
        entry.weak = bind == STB_WEAK;
        // Version nodes are absolute symbols of value 0, not code or data.
        entry.exported = !entry.undefined && symbol.st_shndx != SHN_ABS
            && (bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE)
            && (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
        const GElf_Half version = i < versym.size() ? GElf_Half(versym[i] & 0x7fff) : 0;
        entry.versioned = version > 1 && neededVersionIndexes.count(version) > 0;
        if (!entry.undefined)
            contents->defined.insert(entry.name);
        contents->symbols.push_back(entry);
    });
}

bool readContents(Elf* elf, Contents* contents)
{
    GElf_Ehdr header;
    if (!gelf_getehdr(elf, &header))
        return false;
    contents->machine = header.e_machine;
    contents->shared = header.e_type == ET_DYN;
    contents->flags = header.e_flags;

    Elf_Scn* dynsym = nullptr;
    GElf_Shdr dynsymHeader {};
    std::vector<GElf_Versym> versym;
    std::set<GElf_Half> neededVersionIndexes;
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
        GElf_Shdr sh;
        if (!gelf_getshdr(section, &sh))
            return false;
        Elf_Data* data = elf_getdata(section, nullptr);
        if (!data)
            continue;
        if (sh.sh_type == SHT_DYNAMIC) {
            readDynamic(elf, sh, data, contents);
        } else if (sh.sh_type == SHT_DYNSYM) {
            dynsym = section;
            dynsymHeader = sh;
        } else if (sh.sh_type == SHT_GNU_versym) {
            versym = readVersionIndexes(data);
        } else if (sh.sh_type == SHT_GNU_verneed) {
            readVersionNeeds(elf, sh, data, contents, &neededVersionIndexes);
        } else if (sh.sh_type == kArmAttributes && header.e_machine == EM_ARM) {
            contents->armArchitecture = armArchitecture(static_cast<const unsigned char*>(data->d_buf), data->d_size);
        } else if (sh.sh_type == SHT_SYMTAB) {
            readDefinedSymbols(elf, sh, data, contents);
        }
    }
    // After the loop: the version sections may come after the symbols they describe.
    if (dynsym)
        readDynamicSymbols(elf, dynsym, dynsymHeader, versym, neededVersionIndexes, contents);
    return true;
}

std::string joined(const std::vector<std::string>& words, const char* separator = " ")
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : separator) + word;
    return text;
}

void checkNeeded(const Contents& contents, const Options& options, Report* report)
{
    for (const std::string& name : contents.needed) {
        bool allowed = std::find(std::begin(kRuntimes), std::end(kRuntimes), name) != std::end(kRuntimes);
        for (const char* prefix : kSanitizerRuntimes)
            allowed = allowed || (options.sanitizerRuntimes && startsWith(name, prefix));
        if (allowed)
            continue;
        if (startsWith(name, "libnubesko-platform"))
            report->findings.push_back("needs " + name
                + ": a plug-in links no platform library (the phones have none of that name; the loading process has "
                  "every platform symbol): leave it out of the link (no pkg-config --libs, no NubeskoPlatform::<platform>)");
        else
            report->findings.push_back("needs " + name + ": only the C library, libm, the C++ runtime and libgcc_s are "
                                       "on the phones for a plug-in");
    }
    if (contents.needed.empty())
        report->findings.push_back("needs no library at all: not linked as a plug-in (the C++ runtime is missing)");
    for (const std::string& path : contents.searchPaths)
        report->findings.push_back("has a library search path of its own (" + path
            + "): the phones' framework loads a plug-in with the process's libraries only");
}

// The phones' CPUs are ARMv5TE and ARMv6 cores with no floating-point unit: code for a newer
// architecture faults on the older ones, and the hard-float ABI passes values in registers
// they do not have.
void checkArm(const Contents& contents, Report* report)
{
    if (contents.machine != EM_ARM)
        return;
    if (contents.armArchitecture > kArmV5TEJ)
        report->findings.push_back("is built for a newer ARM architecture (Tag_CPU_arch " + std::to_string(contents.armArchitecture)
            + ") than the phones' ARMv5TE: build with -march=armv5te");
    if (contents.flags & kArmHardFloat)
        report->findings.push_back("uses the hard-float ABI; the phones' is soft-float: build with -mfloat-abi=soft");
}

void checkVersions(const Contents& contents, Report* report)
{
    const std::string base = glibcBase(contents.machine);
    for (const std::string& version : contents.versions) {
        std::string problem;
        if (startsWith(version, "GLIBC_") && !startsWith(version, "GLIBC_PRIVATE")) {
            if (!base.empty() && versionGreater(version.substr(6), base))
                problem = "the phones' C library has only GLIBC_" + base + " on " + machineName(contents.machine);
        } else if (startsWith(version, "GLIBCXX_")) {
            if (versionGreater(version.substr(8), "3.4"))
                problem = "the phones' C++ runtime has only GLIBCXX_3.4";
        } else if (startsWith(version, "CXXABI_")) {
            if (versionGreater(version.substr(7), "1.3"))
                problem = "the phones' C++ runtime has only CXXABI_1.3";
        } else if (startsWith(version, "GLIBC") || startsWith(version, "CXXABI")) {
            problem = "a version of the runtime the phones do not have";
        }
        if (!problem.empty())
            report->findings.push_back("needs " + version + ": " + problem);
    }
}

void checkSymbols(const Contents& contents, const Options& options, Report* report)
{
    std::vector<std::string> exported;
    std::vector<std::string> foreign;
    bool sizedDelete = false;
    // A sanitizer's runtime defines its own entry points and operator new and delete, without
    // versions: in a sanitized build an undefined symbol cannot be told the platform's or not.
    bool sanitized = false;
    for (const std::string& name : contents.needed) {
        for (const char* prefix : kSanitizerRuntimes)
            sanitized = sanitized || (options.sanitizerRuntimes && startsWith(name, prefix));
    }
    for (const Symbol& symbol : contents.symbols) {
        if (symbol.exported)
            exported.push_back(symbol.name);
        if (!symbol.undefined)
            continue;
        if (isSizedDelete(symbol.name) && !sizedDelete) {
            sizedDelete = true;
            report->findings.push_back("references sized operator delete " + readable(symbol.name)
                + ", which the phones' C++ runtime lacks: compile with -fno-sized-deallocation");
        }
        if (sanitized || symbol.weak || symbol.versioned || !options.platformHas || options.platformHas(symbol.name))
            continue;
        foreign.push_back(symbol.name);
    }
    for (size_t i = 0; i < foreign.size() && i < kMaxNamedSymbols; ++i) {
        const std::string scope = outerScope(foreign[i]);
        if (!scope.empty() && definesScope(contents.defined, scope)) {
            report->findings.push_back("undefined symbol " + readable(foreign[i])
                + " is the plug-in's own (it defines other members of its class), but not in the library: a source file "
                  "left out of the build?");
        } else {
            report->findings.push_back("undefined symbol " + readable(foreign[i])
                + ": neither the platform nor the runtime defines it");
        }
    }
    if (foreign.size() > kMaxNamedSymbols)
        report->findings.push_back("and " + std::to_string(foreign.size() - kMaxNamedSymbols)
                                   + " more undefined symbols that neither the platform nor the runtime defines");

    std::sort(exported.begin(), exported.end());
    std::vector<std::string> missing;
    std::vector<std::string> extra;
    std::set_difference(std::begin(kEntryPoints), std::end(kEntryPoints), exported.begin(), exported.end(),
                        std::back_inserter(missing));
    std::set_difference(exported.begin(), exported.end(), std::begin(kEntryPoints), std::end(kEntryPoints),
                        std::back_inserter(extra));
    if (!missing.empty())
        report->findings.push_back("does not export the entry point" + std::string(missing.size() > 1 ? "s " : " ")
                                   + joined(missing, ", ") + " under its plain C name");
    if (!extra.empty()) {
        std::vector<std::string> shown;
        for (size_t i = 0; i < extra.size() && i < 5; ++i)
            shown.push_back(readable(extra[i]));
        report->findings.push_back("exports " + std::to_string(extra.size()) + " symbol"
            + (extra.size() > 1 ? "s" : "") + " besides the five entry points (" + joined(shown, ", ")
            + (extra.size() > shown.size() ? ", ..." : "")
            + "): build with hidden visibility and the SDK's export list");
    }
}

// False where the file is cut short, so that nothing more is read into it.
bool checkRecord(const std::string& path, const Options& options, Report* report)
{
    std::string platform;
    std::string error;
    switch (PlatformRecord::read(path, &platform, &error)) {
    case PlatformRecord::Status::Found:
        report->platform = platform;
        if (!options.knownPlatforms.empty()
            && std::find(options.knownPlatforms.begin(), options.knownPlatforms.end(), platform)
                == options.knownPlatforms.end()) {
            report->findings.push_back("its platform record names the unknown platform " + platform + " (known: "
                                       + joined(options.knownPlatforms, ", ") + ")");
        } else if (!options.platform.empty() && platform != options.platform) {
            report->findings.push_back("is built for platform " + platform + ", the build needs platform "
                                       + options.platform);
        }
        return true;
    case PlatformRecord::Status::Missing:
        report->findings.push_back("carries no platform record: compile the SDK's platform-record-<platform>.cpp into it");
        return true;
    case PlatformRecord::Status::Truncated:
        report->findings.push_back("is cut short (" + error + "): a build or a copy not yet finished?");
        return false;
    case PlatformRecord::Status::NotElf:
    case PlatformRecord::Status::Unreadable:
        report->findings.push_back("its platform record cannot be read" + (error.empty() ? "" : ": " + error));
        return true;
    }
    return true;
}

} // namespace

Report check(const std::string& path, const Options& options)
{
    Report report;
    ElfFile file;
    Contents contents;
    if (!file.open(path) || !readContents(file.elf(), &contents) || !contents.shared) {
        report.findings.push_back("not an ELF shared library");
        return report;
    }
    report.readable = true;
    report.machine = machineName(contents.machine);
    report.needed = contents.needed;
    report.versions = contents.versions;
    // What a cut-short file's tables say of the rest is not to be believed: one finding.
    if (!checkRecord(path, options, &report))
        return report;
    checkNeeded(contents, options, &report);
    checkVersions(contents, &report);
    checkArm(contents, &report);
    checkSymbols(contents, options, &report);
    return report;
}

bool isOwnSymbol(const std::string& path, const std::string& symbol)
{
    ElfFile file;
    Contents contents;
    if (!file.open(path) || !readContents(file.elf(), &contents))
        return false;
    const std::string scope = outerScope(symbol);
    return !scope.empty() && definesScope(contents.defined, scope);
}

std::string machineOf(const std::string& path)
{
    ElfFile file;
    GElf_Ehdr header;
    if (!file.open(path) || !gelf_getehdr(file.elf(), &header))
        return "";
    return machineName(header.e_machine) + (header.e_ident[EI_CLASS] == ELFCLASS32 ? " (32-bit)" : " (64-bit)");
}

std::string readable(const std::string& symbol)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     free);
    if (status != 0 || !demangled)
        return symbol;
    return std::string(demangled.get()) + " (" + symbol + ")";
}

} // namespace PluginRules
