#include "system/PlatformRecord.h"

#include "system/InputFile.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace PlatformRecord {

namespace {

constexpr char kOwner[] = "Nubesko";
constexpr unsigned kTypePlatform = 1;
// Limits that no real library comes near: a header table or a note segment larger than
// this is a broken file, not a reason to allocate.
constexpr unsigned long long kMaxHeaders = 4096;
constexpr unsigned long long kMaxNoteSegment = 1024 * 1024;
constexpr size_t kMaxPlatformName = 64;

// A file's bytes as the ELF file's class and byte order give them.
class Reader
{
public:
    explicit Reader(int fd, unsigned long long size)
        : m_fd(fd)
        , m_size(size)
    {
    }

    void setBigEndian(bool big) { m_bigEndian = big; }
    unsigned long long size() const { return m_size; }

    // False when [offset, offset + length) is not inside the file or cannot be read.
    bool bytes(unsigned long long offset, unsigned long long length, std::vector<unsigned char>* into, int* error) const
    {
        if (offset > m_size || length > m_size - offset)
            return false;
        into->resize(size_t(length));
        size_t done = 0;
        while (done < length) {
            ssize_t n = pread(m_fd, into->data() + done, size_t(length) - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *error = n < 0 ? errno : EIO;
                return false;
            }
            done += size_t(n);
        }
        return true;
    }

    // An unsigned field of `width` bytes at `at` in `data` (which holds at least at + width).
    unsigned long long field(const std::vector<unsigned char>& data, size_t at, size_t width) const
    {
        unsigned long long value = 0;
        for (size_t i = 0; i < width; ++i) {
            const unsigned char byte = data[m_bigEndian ? at + i : at + width - 1 - i];
            value = value << 8 | byte;
        }
        return value;
    }

private:
    int m_fd;
    unsigned long long m_size;
    bool m_bigEndian { false };
};

// Where the header fields sit in each class, from <elf.h>'s own structures.
struct Layout
{
    size_t headerSize;
    size_t phoff, phoffWidth, phentsize, phnum;
    size_t shoff, shentsize, shnum;
    size_t programHeaderSize;
    size_t pType, pOffset, pFilesz, pAlign, wordWidth;
};

#define FIELD(type, member) offsetof(type, member)
const Layout kLayout32 = {
    sizeof(Elf32_Ehdr), FIELD(Elf32_Ehdr, e_phoff), sizeof(Elf32_Off), FIELD(Elf32_Ehdr, e_phentsize),
    FIELD(Elf32_Ehdr, e_phnum), FIELD(Elf32_Ehdr, e_shoff), FIELD(Elf32_Ehdr, e_shentsize), FIELD(Elf32_Ehdr, e_shnum),
    sizeof(Elf32_Phdr), FIELD(Elf32_Phdr, p_type), FIELD(Elf32_Phdr, p_offset),
    FIELD(Elf32_Phdr, p_filesz), FIELD(Elf32_Phdr, p_align), sizeof(Elf32_Word),
};
const Layout kLayout64 = {
    sizeof(Elf64_Ehdr), FIELD(Elf64_Ehdr, e_phoff), sizeof(Elf64_Off), FIELD(Elf64_Ehdr, e_phentsize),
    FIELD(Elf64_Ehdr, e_phnum), FIELD(Elf64_Ehdr, e_shoff), FIELD(Elf64_Ehdr, e_shentsize), FIELD(Elf64_Ehdr, e_shnum),
    sizeof(Elf64_Phdr), FIELD(Elf64_Phdr, p_type), FIELD(Elf64_Phdr, p_offset),
    FIELD(Elf64_Phdr, p_filesz), FIELD(Elf64_Phdr, p_align), sizeof(Elf64_Xword),
};
#undef FIELD

unsigned long long alignedUp(unsigned long long value, unsigned long long alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Looks through one note segment. True with *platform set when the record is in it.
bool findInNotes(const Reader& reader, const std::vector<unsigned char>& notes, unsigned long long alignment,
                 std::string* platform)
{
    const size_t headerSize = sizeof(Elf32_Nhdr); // three 32-bit words in both classes
    size_t at = 0;
    while (notes.size() - at >= headerSize) {
        const unsigned long long nameSize = reader.field(notes, at + offsetof(Elf32_Nhdr, n_namesz), 4);
        const unsigned long long descriptionSize = reader.field(notes, at + offsetof(Elf32_Nhdr, n_descsz), 4);
        const unsigned long long type = reader.field(notes, at + offsetof(Elf32_Nhdr, n_type), 4);
        const unsigned long long nameAt = at + headerSize;
        const unsigned long long descriptionAt = nameAt + alignedUp(nameSize, alignment);
        const unsigned long long end = descriptionAt + alignedUp(descriptionSize, alignment);
        if (end > notes.size())
            return false;
        if (type == kTypePlatform && nameSize == sizeof kOwner
            && memcmp(notes.data() + nameAt, kOwner, sizeof kOwner) == 0) {
            const char* text = reinterpret_cast<const char*>(notes.data() + descriptionAt);
            const size_t length = strnlen(text, size_t(descriptionSize));
            if (length == 0 || length >= descriptionSize || length > kMaxPlatformName)
                return false;
            platform->assign(text, length);
            return true;
        }
        at = size_t(end);
    }
    return false;
}

// Where [offset, offset + size) ends, saturated: a size from the file must not wrap around.
unsigned long long endOf(unsigned long long offset, unsigned long long size)
{
    return offset > ~0ULL - size ? ~0ULL : offset + size;
}

// The ELF header's facts that the rest needs.
struct Header
{
    const Layout* layout { nullptr };
    unsigned long long tableAt { 0 }, entrySize { 0 }, count { 0 };
    unsigned long long sectionsAt { 0 }, sectionEntrySize { 0 }, sectionCount { 0 };
};

// A file cut short before `needed` bytes, in words.
Status truncated(const Reader& reader, const char* what, unsigned long long needed, std::string* error)
{
    *error = "it has " + std::to_string(reader.size()) + " bytes, " + what + " " + std::to_string(needed);
    return Status::Truncated;
}

// The identification and the header. Found (standing for "go on") with `header` filled in.
Status readHeader(Reader& reader, Header* header, int* readError, std::string* error)
{
    std::vector<unsigned char> bytes;
    const unsigned long long identified = reader.size() < EI_NIDENT ? reader.size() : EI_NIDENT;
    if (!reader.bytes(0, identified, &bytes, readError) || identified < SELFMAG || memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return Status::NotElf;
    if (identified < EI_NIDENT)
        return truncated(reader, "its ELF identification needs", EI_NIDENT, error);
    const unsigned char elfClass = bytes[EI_CLASS];
    const unsigned char byteOrder = bytes[EI_DATA];
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) || (byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB))
        return Status::NotElf;
    reader.setBigEndian(byteOrder == ELFDATA2MSB);
    const Layout& layout = elfClass == ELFCLASS64 ? kLayout64 : kLayout32;
    if (reader.size() < layout.headerSize)
        return truncated(reader, "its ELF header needs", layout.headerSize, error);
    if (!reader.bytes(0, layout.headerSize, &bytes, readError))
        return Status::NotElf;
    header->layout = &layout;
    header->tableAt = reader.field(bytes, layout.phoff, layout.phoffWidth);
    header->entrySize = reader.field(bytes, layout.phentsize, sizeof(Elf32_Half));
    header->count = reader.field(bytes, layout.phnum, sizeof(Elf32_Half));
    header->sectionsAt = reader.field(bytes, layout.shoff, layout.phoffWidth);
    header->sectionEntrySize = reader.field(bytes, layout.shentsize, sizeof(Elf32_Half));
    header->sectionCount = reader.field(bytes, layout.shnum, sizeof(Elf32_Half));
    // PN_XNUM (more headers than the field holds) is not something a plug-in has.
    if (header->count == 0 || header->count >= PN_XNUM || header->count > kMaxHeaders
        || header->entrySize != layout.programHeaderSize || header->sectionCount > kMaxHeaders)
        return Status::NotElf;
    return Status::Found;
}

// Every part the headers place in the file inside it: the program header table (read into
// `table`), each segment's bytes and the section header table. Found (standing for "go on")
// when all of it is there.
Status checkExtents(const Reader& reader, const Header& header, std::vector<unsigned char>* table, int* readError,
                    std::string* error)
{
    const Layout& layout = *header.layout;
    const unsigned long long tableEnd = endOf(header.tableAt, header.count * header.entrySize);
    if (tableEnd > reader.size())
        return truncated(reader, "its program headers end at byte", tableEnd, error);
    if (!reader.bytes(header.tableAt, header.count * header.entrySize, table, readError))
        return Status::NotElf;
    for (unsigned long long i = 0; i < header.count; ++i) {
        const size_t at = size_t(i * header.entrySize);
        const unsigned long long offset = reader.field(*table, at + layout.pOffset, layout.wordWidth);
        const unsigned long long size = reader.field(*table, at + layout.pFilesz, layout.wordWidth);
        if (size != 0 && endOf(offset, size) > reader.size())
            return truncated(reader, "its segments end at byte", endOf(offset, size), error);
    }
    const unsigned long long sectionsEnd = endOf(header.sectionsAt, header.sectionCount * header.sectionEntrySize);
    if (header.sectionCount != 0 && sectionsEnd > reader.size())
        return truncated(reader, "its section headers end at byte", sectionsEnd, error);
    return Status::Found;
}

// The record among the note segments of `table`.
Status findRecord(const Reader& reader, const Header& header, const std::vector<unsigned char>& table, int* readError,
                  std::string* platform)
{
    const Layout& layout = *header.layout;
    std::vector<unsigned char> notes;
    for (unsigned long long i = 0; i < header.count; ++i) {
        const size_t at = size_t(i * header.entrySize);
        if (reader.field(table, at + layout.pType, sizeof(Elf32_Word)) != PT_NOTE)
            continue;
        const unsigned long long offset = reader.field(table, at + layout.pOffset, layout.wordWidth);
        const unsigned long long size = reader.field(table, at + layout.pFilesz, layout.wordWidth);
        const unsigned long long align = reader.field(table, at + layout.pAlign, layout.wordWidth);
        if (size > kMaxNoteSegment || !reader.bytes(offset, size, &notes, readError))
            return Status::NotElf;
        // Notes are padded to 4 bytes, or to 8 in a segment that says so.
        if (findInNotes(reader, notes, align == 8 ? 8 : 4, platform))
            return Status::Found;
    }
    return Status::Missing;
}

} // namespace

Status read(const std::string& path, std::string* platform, std::string* error)
{
    InputFile file;
    if (!file.open(path, InputFile::kNoLimit, error))
        return Status::Unreadable;
    Reader reader(file.fd(), static_cast<unsigned long long>(file.size()));
    int readError = 0;
    Header header;
    std::vector<unsigned char> table;
    Status status = readHeader(reader, &header, &readError, error);
    if (status == Status::Found)
        status = checkExtents(reader, header, &table, &readError, error);
    if (status == Status::Found)
        status = findRecord(reader, header, table, &readError, platform);
    if (readError != 0 && status != Status::Found) {
        *error = strerror(readError);
        status = Status::Unreadable;
    }
    return status;
}

} // namespace PlatformRecord
