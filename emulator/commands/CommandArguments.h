#ifndef NUBESKO_EMU_COMMANDARGUMENTS_H
#define NUBESKO_EMU_COMMANDARGUMENTS_H

#include "commands/CommandRegistry.h"

#include <string>

// The forms of argument that commands share, for the rows' checks of every room: durations,
// on/off words, coordinates, the files a command writes. Everything that can be
// known before a command runs is checked by its row (the count of its arguments, each
// argument's form, that the directory of a file it writes is there), so that a mistake on a
// late line of a script does not cost a run and a front end that runs one line reports it
// before anything happens. Whether an input file can be read is left to the command: an
// earlier one may make it.
namespace CommandArguments {

// "90m", "30s", "2h", "500ms", "30d", or several of them in a row ("1h30m"); at most ten years.
bool parseDuration(const std::string& text, long long* ms);
// One of two words into command->on; otherwise "NAME takes ON or OFF, not 'WORD'".
bool parseOnOff(const char* name, const char* on, const char* off, const std::string& word, Command* command,
                std::string* error);
// A coordinate of the idle screen: any phone's screen, and some way off it, fits.
bool parseCoordinate(const std::string& text, int* value);
// A path argument as the command uses it: taken from the command's directory (a shell's
// working directory) when it is relative and the command has one, else as it stands.
std::string pathOf(const Command& command, const std::string& word);
// A file the command writes: its directory must be there (the script has no mkdir).
bool checkOutputFile(const std::string& path, std::string* error);

} // namespace CommandArguments

#endif
