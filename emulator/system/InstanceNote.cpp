/*
 * Writes lines of text to the path pathOf() gives for a socket, reads them back and looks up
 * values by key. An object that has written a note removes it when destroyed.
 */
#include "system/InstanceNote.h"

#include "system/InputFile.h"
#include "system/OutputFile.h"

#include <unistd.h>

namespace {

// A note is a handful of short lines: anything longer is no note of ours.
constexpr size_t kMaxNoteBytes = 4096;

} // namespace

InstanceNote::~InstanceNote()
{
    if (!m_path.empty())
        unlink(m_path.c_str());
}

bool InstanceNote::write(const std::string& socket, const std::vector<std::string>& lines, std::string* error)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const std::string path = pathOf(socket);
    OutputFile file;
    if (!file.open(path, error) || !file.write(text.data(), text.size(), error) || !file.commit(error))
        return false;
    // Set only after the commit, so an object whose first write failed has nothing to unlink.
    m_path = path;
    return true;
}

std::vector<std::string> InstanceNote::read(const std::string& socket)
{
    std::string text, error;
    std::vector<std::string> lines;
    // A note that cannot be read or is too long gives an empty list, and the error is dropped.
    if (!readRegularFile(pathOf(socket), kMaxNoteBytes, &text, &error))
        return lines;
    size_t start = 0;
    // Text after the last newline is ignored.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string InstanceNote::field(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines) {
        // The blank must follow directly: "pid" finds "pid 12" but not "pids 12". The first match
        // wins.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ' ')
            return line.substr(key.size() + 1);
    }
    return std::string();
}
