#ifndef NUBESKO_EMU_MEASURECOMMANDS_H
#define NUBESKO_EMU_MEASURECOMMANDS_H

#include "commands/CommandRegistry.h"

#include <memory>
#include <string>

class HomeScreen;
class NetworkStandIn;

// The commands of the emulator as a measuring instrument, every front end's: the wall clock
// set to a moment, the plug-in calls' budget checked (CallBudget), thirty days of ticks
// soaked, the download under network conditions (NetworkStandIn). Its rows, and the functions they run, are in MeasureCommands.cpp.
class MeasureCommands
{
public:
    // Adds its rows to `registry`, which must outlive it.
    MeasureCommands(HomeScreen& home, CommandRegistry& registry);
    ~MeasureCommands();
    MeasureCommands(const MeasureCommands&) = delete;
    MeasureCommands& operator=(const MeasureCommands&) = delete;

    // The rows alone, for a registry that only describes or checks (the manual, the tests).
    static void describe(CommandRegistry& registry);

    HomeScreen& home() { return m_home; }
    // The local HTTP server, started by the first `network` command.
    NetworkStandIn& network();

    // "4ms", "0.5ms", "2s", "800us" as milliseconds; "3M", "250k", "12000" as a count
    // (*counted true; k and M are thousands and millions). False for anything else.
    static bool parseBudgetLimit(const std::string& text, double* amount, bool* counted);
    // "400k", "2M", "5000" as bytes (k = 1024). False for anything else.
    static bool parseSize(const std::string& text, double* bytes);

private:
    HomeScreen& m_home;
    std::unique_ptr<NetworkStandIn> m_network;
};

#endif
