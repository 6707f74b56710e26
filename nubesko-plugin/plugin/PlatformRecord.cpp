// The record of the platform this library was compiled against: an ELF note in its own
// section (".note.nubesko.platform"), so that a loader can read it from the file before it
// maps the library, and a library built against one SDK release is never run in a process
// built for another one (their class layouts differ; the first call would corrupt memory).
//
// The note is data, not a symbol: it has internal linkage and adds nothing to the exports.
// A loader that knows nothing of it (the phone's own framework) never looks at it.
//
// Layout, as every ELF note: name size, description size, type (32-bit words in the file's
// byte order), the name "Nubesko" with its NUL, padded to 4 bytes, then the description, the
// platform's name with its NUL, padded to 4 bytes. The emulator's PlatformRecord reads it.

#ifndef NUBESKO_PLATFORM
#error "NUBESKO_PLATFORM names the platform the library is compiled against"
#endif

namespace {

constexpr unsigned long padded(unsigned long size)
{
    return (size + 3) & ~3UL;
}

constexpr unsigned int kNoteTypePlatform = 1;

struct PlatformNote
{
    unsigned int nameSize;
    unsigned int descriptionSize;
    unsigned int type;
    char name[padded(sizeof "Nubesko")];
    char description[padded(sizeof NUBESKO_PLATFORM)];
};

static_assert(sizeof(unsigned int) == 4, "ELF note words have 32 bits");
static_assert(sizeof(PlatformNote) == 12 + padded(sizeof "Nubesko") + padded(sizeof NUBESKO_PLATFORM),
              "no padding inside the note");

__attribute__((used, section(".note.nubesko.platform"), aligned(4)))
const PlatformNote kPlatformNote = {
    sizeof "Nubesko",
    sizeof NUBESKO_PLATFORM,
    kNoteTypePlatform,
    "Nubesko",
    NUBESKO_PLATFORM,
};

} // namespace
