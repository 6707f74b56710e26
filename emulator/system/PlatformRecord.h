#ifndef NUBESKO_EMU_PLATFORMRECORD_H
#define NUBESKO_EMU_PLATFORMRECORD_H

#include <string>

// The record of the platform a plug-in library was compiled against, read from the library's
// file before it is mapped: an ELF note (owner "Nubesko", type 1, the platform's name as its
// description) in a note segment, as nubesko-plugin/plugin/PlatformRecord.cpp writes it.
// Reads ELF files of either class and byte order, so that a library built for the phone's
// CPU tells its platform on a desktop too. Nothing in the file is trusted: every offset and
// size is checked against the file before it is used, and the whole file is checked against
// its own size: the ELF header, the program and section header tables and every segment's
// bytes must lie inside it before anything maps it.
namespace PlatformRecord {

enum class Status {
    Found,          // *platform is set
    Missing,        // an ELF file without the record
    NotElf,         // not an ELF file, or one whose headers do not hold together
    Truncated,      // an ELF file cut short: its headers, or what they place in the file,
                    // reach past its end (a build or a copy not yet finished); *error says
                    // how far. Mapped, such a file would fault (SIGBUS) on its first touch.
    Unreadable,     // the file could not be read; *error says why
};

Status read(const std::string& path, std::string* platform, std::string* error);

} // namespace PlatformRecord

#endif
