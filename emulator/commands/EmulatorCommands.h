#ifndef NUBESKO_EMU_EMULATORCOMMANDS_H
#define NUBESKO_EMU_EMULATORCOMMANDS_H

#include "commands/CommandRegistry.h"

#include <functional>
#include <string>
#include <vector>

class HomeScreen;

// The commands every front end has: the clock, messages, files, screenshots, keys and the
// plug-in's lifecycle, run against the home screen. Every command says what it did on standard
// output (say()). Its rows, and the functions they run, are in EmulatorCommands.cpp.
//
// It keeps the messages the framework received since the last expect-message that matched,
// from its construction on; for that it takes the home screen's message observer, so there is
// one per home screen, whose rows every front end of the run shares: a shell's commands and a
// script's see the same messages.
class EmulatorCommands
{
public:
    // Adds its rows to `registry`, which must outlive it.
    EmulatorCommands(HomeScreen& home, CommandRegistry& registry);
    ~EmulatorCommands();
    EmulatorCommands(const EmulatorCommands&) = delete;
    EmulatorCommands& operator=(const EmulatorCommands&) = delete;

    // The rows alone, for a registry that only describes or checks (the manual, the tests).
    static void describe(CommandRegistry& registry);

    // What `quit` does besides saying so; by default it ends every running loop with status 0.
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }
    void quit();

    struct Message
    {
        std::string channel;
        std::string msg;
        std::string hex;
    };
    HomeScreen& home() { return m_home; }
    CommandRegistry& registry() { return m_registry; }
    // What the framework received since the last expect-message that matched, oldest first.
    std::vector<Message>& received() { return m_messages; }

    // wait-file's timeout when none is given, and the longest one.
    static constexpr long long kDefaultWaitMs = 10000;
    static constexpr long long kMaxWaitMs = 300000;

private:
    HomeScreen& m_home;
    CommandRegistry& m_registry;
    std::function<void()> m_quit;
    std::vector<Message> m_messages;
};

#endif
