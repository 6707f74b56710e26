#ifndef NUBESKO_EMU_WINDOWSTATE_H
#define NUBESKO_EMU_WINDOWSTATE_H

#include <string>

// What the window remembers from one run to the next: whether the side panel is shown. It is
// the user's own state, kept in $XDG_STATE_HOME/nubesko/window (~/.local/state when unset),
// one "key=value" line per setting; a missing or unreadable file is the defaults, a line it
// does not know (another version's key, a note of the user's) is ignored and kept when it writes.
namespace WindowState {

// Empty when neither XDG_STATE_HOME nor HOME says where.
std::string path();
bool panelShown(bool fallback);
// False with *error set when the file cannot be written; the old one stays then.
bool setPanelShown(bool shown, std::string* error);

} // namespace WindowState

#endif
