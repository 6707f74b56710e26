#include "window/WindowState.h"

#include "system/InputFile.h"

#include <DurableFile.h>
#include <PathParts.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace {

const char* const kPanelKey = "panel";
// A line or two; anything much larger is not the window's state.
constexpr size_t kMaxStateBytes = 64 * 1024;

// Makes each missing directory of `dir` (mode 0700: the state is the user's alone).
bool makeDirectories(const std::string& dir)
{
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at != dir.size() && dir[at] != '/')
            continue;
        const std::string part = dir.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The state file's text with the panel's line set: every other line stays as it was (keys of
// another version of the emulator, the user's own notes), the first panel line is replaced in
// place and any later one dropped, since the first is the one that is read.
std::string withPanelLine(const std::string& old, bool shown)
{
    const std::string key = std::string(kPanelKey) + "=";
    const std::string line = key + (shown ? "shown" : "hidden");
    std::string text;
    bool placed = false;
    std::istringstream in(old);
    for (std::string each; std::getline(in, each);) {
        if (each.compare(0, key.size(), key) == 0) {
            if (placed)
                continue;
            each = line;
            placed = true;
        }
        text += each + "\n";
    }
    if (!placed)
        text += line + "\n";
    return text;
}

} // namespace

namespace WindowState {

std::string path()
{
    const char* state = getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/nubesko/window";
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/nubesko/window";
    return {};
}

bool panelShown(bool fallback)
{
    const std::string file = path();
    if (file.empty())
        return fallback;
    // In the user's own directory, but read as any file by name: a FIFO there must not hold
    // the window's start.
    std::string text, ignored;
    if (!readRegularFile(file, kMaxStateBytes, &text, &ignored))
        return fallback;
    std::istringstream in(text);
    std::string line;
    const std::string key = std::string(kPanelKey) + "=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            const std::string value = line.substr(key.size());
            if (value == "shown" || value == "hidden")
                return value == "shown";
        }
    }
    return fallback;
}

bool setPanelShown(bool shown, std::string* error)
{
    const std::string file = path();
    if (file.empty()) {
        *error = "neither XDG_STATE_HOME nor HOME names a directory for the window's state";
        return false;
    }
    const std::string dir = directoryOf(file);
    if (!makeDirectories(dir)) {
        *error = "cannot make " + dir + ": " + strerror(errno);
        return false;
    }
    // Complete before it replaces the old file, so that a crash leaves one or the other.
    // What cannot be read (a FIFO, a file far too large) is not the window's state: replaced.
    std::string old, ignored;
    if (!readRegularFile(file, kMaxStateBytes, &old, &ignored))
        old.clear();
    const std::string text = withPanelLine(old, shown);
    DurableFile state;
    if (!state.open(file, 0600) || !state.write(text.data(), text.size()) || !state.commit()) {
        *error = "cannot write " + file + ": " + strerror(errno);
        return false;
    }
    return true;
}

} // namespace WindowState
