#ifndef NUBESKO_EMU_WINDOWCOMMANDS_H
#define NUBESKO_EMU_WINDOWCOMMANDS_H

class CommandRegistry;
class WindowSession;

// The window's own commands, added to the run's registry beside everyone's: the clock's jump
// and speed, the zoom, the side panel, the numbered screenshot and the window's, a recording.
// Their rows, and the functions they run, are in WindowCommands.cpp.
namespace WindowCommands {

// Adds the rows, run against `session`; the registry must not run them after it has gone.
void add(CommandRegistry& registry, WindowSession& session);
// The rows alone, for a registry that only describes or checks (the manual, the tests).
void describe(CommandRegistry& registry);

} // namespace WindowCommands

#endif
