#ifndef NUBESKO_EMU_INSTANCENOTE_H
#define NUBESKO_EMU_INSTANCENOTE_H

#include <string>
#include <vector>

// The note an emulator writes beside its QCop socket (SOCKET.info): a line per fact, "build
// gen1", "plug-in Nubesko", "pid 4242", "home DIR", "front end window", "display :0". qcop
// --list shows it; a window reads the others' to share the desktop with theirs. Removed when
// its writer is destroyed; one left by a run that died lies beside a socket that no longer
// answers, which is how a reader tells it from a live one's.
class InstanceNote
{
public:
    InstanceNote() = default;
    ~InstanceNote();
    InstanceNote(const InstanceNote&) = delete;
    InstanceNote& operator=(const InstanceNote&) = delete;

    // Written whole by the durable writer, so that a reader never meets half a note.
    bool write(const std::string& socket, const std::vector<std::string>& lines, std::string* error);

    // Where the note beside `socket` is.
    static std::string pathOf(const std::string& socket) { return socket + ".info"; }
    // The note beside `socket`, a line each; empty when there is none.
    static std::vector<std::string> read(const std::string& socket);
    // What the line that starts with `key` and a space says; empty when no line does.
    static std::string field(const std::vector<std::string>& lines, const std::string& key);

private:
    std::string m_path;
};

#endif
