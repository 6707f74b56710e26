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
    size_t programHeaderSize;
    size_t pType, pOffset, pFilesz, pAlign, wordWidth;
};

#define FIELD(type, member) offsetof(type, member)
const Layout kLayout32 = {
    sizeof(Elf32_Ehdr), FIELD(Elf32_Ehdr, e_phoff), sizeof(Elf32_Off), FIELD(Elf32_Ehdr, e_phentsize),
    FIELD(Elf32_Ehdr, e_phnum), sizeof(Elf32_Phdr), FIELD(Elf32_Phdr, p_type), FIELD(Elf32_Phdr, p_offset),
    FIELD(Elf32_Phdr, p_filesz), FIELD(Elf32_Phdr, p_align), sizeof(Elf32_Word),
};
const Layout kLayout64 = {
    sizeof(Elf64_Ehdr), FIELD(Elf64_Ehdr, e_phoff), sizeof(Elf64_Off), FIELD(Elf64_Ehdr, e_phentsize),
    FIELD(Elf64_Ehdr, e_phnum), sizeof(Elf64_Phdr), FIELD(Elf64_Phdr, p_type), FIELD(Elf64_Phdr, p_offset),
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

} // namespace

Status read(const std::string& path, std::string* platform, std::string* error)
{
    InputFile file;
    if (!file.open(path, InputFile::kNoLimit, error))
        return Status::Unreadable;
    const int fd = file.fd();
    Reader reader(fd, static_cast<unsigned long long>(file.size()));
    Status status = Status::NotElf;
    int readError = 0;
    std::vector<unsigned char> header;
    auto finish = [&](Status result) {
        if (readError != 0 && result != Status::Found) {
            *error = strerror(readError);
            result = Status::Unreadable;
        }
        return result;
    };

    if (!reader.bytes(0, EI_NIDENT, &header, &readError) || memcmp(header.data(), ELFMAG, SELFMAG) != 0)
        return finish(status);
    const unsigned char elfClass = header[EI_CLASS];
    const unsigned char byteOrder = header[EI_DATA];
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) || (byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB))
        return finish(status);
    reader.setBigEndian(byteOrder == ELFDATA2MSB);
    const Layout& layout = elfClass == ELFCLASS64 ? kLayout64 : kLayout32;
    if (!reader.bytes(0, layout.headerSize, &header, &readError))
        return finish(status);
    const unsigned long long tableAt = reader.field(header, layout.phoff, layout.phoffWidth);
    const unsigned long long entrySize = reader.field(header, layout.phentsize, sizeof(Elf32_Half));
    const unsigned long long count = reader.field(header, layout.phnum, sizeof(Elf32_Half));
    // PN_XNUM (more headers than the field holds) is not something a plug-in has.
    if (count == 0 || count >= PN_XNUM || count > kMaxHeaders || entrySize != layout.programHeaderSize)
        return finish(status);
    std::vector<unsigned char> table;
    if (!reader.bytes(tableAt, count * entrySize, &table, &readError))
        return finish(status);

    status = Status::Missing;
    std::vector<unsigned char> notes;
    for (unsigned long long i = 0; i < count; ++i) {
        const size_t at = size_t(i * entrySize);
        if (reader.field(table, at + layout.pType, sizeof(Elf32_Word)) != PT_NOTE)
            continue;
        const unsigned long long offset = reader.field(table, at + layout.pOffset, layout.wordWidth);
        const unsigned long long size = reader.field(table, at + layout.pFilesz, layout.wordWidth);
        const unsigned long long align = reader.field(table, at + layout.pAlign, layout.wordWidth);
        if (size > kMaxNoteSegment || !reader.bytes(offset, size, &notes, &readError))
            return finish(Status::NotElf);
        // Notes are padded to 4 bytes, or to 8 in a segment that says so.
        if (findInNotes(reader, notes, align == 8 ? 8 : 4, platform))
            return finish(Status::Found);
    }
    return finish(status);
}

} // namespace PlatformRecord
