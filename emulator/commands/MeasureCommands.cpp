/*
 * Backs the commands that set the wall clock, hold call times, instruction counts and heap growth
 * against limits, play a soak and switch the local picture server's network profile. Each row of
 * kRows pairs a check, which turns the words into fields of the Command, with a run function that
 * reads those fields. What expect-budget and expect-heap compare are figures the installed
 * CallBudget has already gathered, so the calls to be judged must come before them.
 */
#include "commands/MeasureCommands.h"

#include "commands/CommandArguments.h"
#include "framework/CallBudget.h"
#include "framework/HomeScreen.h"
#include "framework/NetworkStandIn.h"
#include "framework/PluginShell.h"
#include "framework/Soak.h"
#include "system/HeapCounter.h"
#include "system/Transcript.h"
#include "system/WallClock.h"

#include <FilePaths.h>
#include <PathParts.h>
#include <SETUP_SET_Manager.h>
#include <qeventloop.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>

namespace {

CommandResult ok()
{
    return CommandResult {};
}

CommandResult failed(const std::string& error)
{
    return CommandResult { false, error };
}

// A number with an optional fraction, then a suffix taken from `units` (each with its factor).
struct Unit
{
    const char* suffix;
    double factor;
};

// strtod() reads the number and leaves `end` at the suffix, which must equal one of the units in
// full: for "0.5ms" the value is 0.5 and the suffix "ms", and the amount is 0.5 times that unit's
// factor. `*which` tells the caller the unit's place in its table. On failure neither output is
// written.
bool parseAmount(const std::string& text, const Unit* units, size_t count, double* amount, size_t* which)
{
    // strtod() would also take leading blanks, a sign, "inf" and "nan"; asking for a digit first
    // shuts these out, and ".5" with them.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    const double value = strtod(text.c_str(), &end);
    if (!end || !std::isfinite(value) || value < 0 || value > 1e15)
        return false;
    const std::string suffix(end);
    for (size_t i = 0; i < count; ++i) {
        if (suffix == units[i].suffix) {
            *amount = value * units[i].factor;
            *which = i;
            return true;
        }
    }
    return false;
}

// Small times get a third decimal so that they do not read as zero: 0.004 becomes "0.004 ms",
// where two decimals would give "0.00 ms"; 4 becomes "4.00 ms".
std::string msText(double ms)
{
    char text[32];
    snprintf(text, sizeof text, ms < 0.1 ? "%.3f ms" : "%.2f ms", ms);
    return text;
}

// The kinds of call made so far, for a failure that names one never made.
std::string knownCalls()
{
    std::string names;
    if (const CallBudget* budget = CallBudget::installed()) {
        for (const CallBudget::Figures& figures : budget->figures())
            names += (names.empty() ? "" : ", ") + figures.name;
    }
    return names.empty() ? "none" : names;
}

// The checks.

bool checkClock(const CommandWords& arguments, Command* command, std::string* error)
{
    std::string moment = arguments[0];
    for (size_t i = 1; i < arguments.size(); ++i)
        moment += " " + arguments[i];
    command->text = moment;
    return parseLocalTime(moment, &command->moment, error);
}

// The amount's meaning hangs on `counted`: milliseconds when false, instructions when true. The
// call's name is not checked here, since whether it was made is known only when the command runs.
bool checkExpectBudget(const CommandWords& arguments, Command* command, std::string* error)
{
    command->text = arguments[0];
    if (MeasureCommands::parseBudgetLimit(arguments[1], &command->amount, &command->counted))
        return true;
    *error = "bad limit '" + arguments[1] + "' (a time such as 4ms, 0.5ms or 800us, or a count of instructions such as 3M or 250k)";
    return false;
}

bool checkExpectHeap(const CommandWords& arguments, Command* command, std::string* error)
{
    if (MeasureCommands::parseSize(arguments[0], &command->amount))
        return true;
    *error = "bad size '" + arguments[0] + "' (bytes, or k and M of 1024: 400k, 2M)";
    return false;
}

bool checkSoak(const CommandWords& arguments, Command* command, std::string* error)
{
    // 86400000 ms is a day, so the remainder test refuses part of a day: three and a half days,
    // 302400000 ms, leave 43200000. runSoak() relies on this when it divides.
    if (CommandArguments::parseDuration(arguments[0], &command->durationMs) && command->durationMs % 86400000 == 0
        && command->durationMs >= 3 * 86400000LL && command->durationMs <= 3660LL * 86400000)
        return true;
    *error = "bad span '" + arguments[0] + "' (whole days, 3d to 3660d, e.g. 30d)";
    return false;
}

bool checkNetwork(const CommandWords& arguments, Command* command, std::string* error)
{
    NetworkStandIn::Profile profile;
    if (NetworkStandIn::profileNamed(arguments[0], &profile)) {
        command->text = arguments[0];
        return true;
    }
    *error = "unknown network profile '" + arguments[0] + "' (" + NetworkStandIn::profileNames() + ")";
    return false;
}

// The host of an http or https address; empty for anything else.
std::string hostOf(const std::string& url)
{
    const std::string::size_type scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    // With the scheme http and the host localhost, the separator is found at 4, the host starts at
    // 7 and ends at 16, where a port, path, query or fragment begins. With nothing behind the
    // host, the rest of the string is taken.
    const std::string::size_type start = scheme + 3;
    const std::string::size_type end = url.find_first_of(":/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The picture the address asks for, where it is one of ours; else the cloud.
std::string pictureOf(const std::string& url)
{
    // A name counts as ours only if it can be read in the samples directory, the one network()
    // serves from. This lets a sample picture already named in the URL survive a change of
    // profile.
    const std::string name = url.find('/') == std::string::npos ? std::string() : lastComponent(url);
    const std::string dir = runningProgramDirectory() + "/../samples/";
    return !name.empty() && name.find_first_of("?#") == std::string::npos && access((dir + name).c_str(), R_OK) == 0
        ? name
        : std::string("cloud.png");
}

// The functions the rows run.

CommandResult runClock(MeasureCommands&, const Command& command)
{
    // The clock is set before anything is reported, so virtualWallTime() below already follows the
    // new moment and the next timer's time is given on the new clock.
    PluginShell::setWallClock(command.moment);
    const long long next = QEventLoop::instance()->nextTimerDue();
    const long long now = QEventLoop::instance()->now();
    std::string due = "no timer";
    if (next >= 0) {
        // Rounded up to whole seconds, so a timer still ahead is not said to be due in 0s: 59001
        // ms gives 60, said as 1m0s.
        const long long seconds = (next - now + 999) / 1000;
        due = "the next timer in " + std::to_string(seconds / 60) + "m" + std::to_string(seconds % 60) + "s, at "
            + localTimeText(PluginShell::virtualWallTime() + seconds);
    }
    say("clock %s: now %s, %s", command.text.c_str(), localTimeText(command.moment).c_str(), due.c_str());
    return ok();
}

CommandResult runExpectBudget(MeasureCommands&, const Command& command)
{
    const CallBudget* budget = CallBudget::installed();
    const CallBudget::Figures* figures = budget ? budget->find(command.text) : nullptr;
    if (!figures)
        return failed("expect-budget: no call " + command.text + " was made (calls so far: " + knownCalls() + ")");
    const bool counting = budget->countsInstructions();
    if (command.counted && !counting)
        return failed("expect-budget: " + command.text
                      + ": instructions are counted only on the armel build under qemu-arm with the instruction counter");
    const std::string calls = std::to_string(figures->calls) + " call" + (figures->calls == 1 ? "" : "s");
    if (command.counted) {
        const long long worst = figures->worst.instructions;
        // Only strictly more fails: a call that took exactly the limit passes.
        if (double(worst) > command.amount)
            return failed("expect-budget: " + command.text + " took " + std::to_string(worst) + " instructions at its worst ("
                          + calls + "), over the " + std::to_string((long long)command.amount) + " allowed");
        say("expect-budget %s: ok, %lld instructions at its worst (%s)", command.text.c_str(), worst, calls.c_str());
        return ok();
    }
    // Under the counter the host's processor time is qemu's; the phone's time is the figure.
    const double worst = counting ? figures->worst.phoneMs : figures->worst.cpuMs;
    const char* what = counting ? "on the phone" : "of CPU time";
    if (worst > command.amount)
        return failed("expect-budget: " + command.text + " took " + msText(worst) + " " + what + " at its worst (" + calls
                      + "), over the " + msText(command.amount) + " allowed");
    say("expect-budget %s: ok, %s %s at its worst (%s)", command.text.c_str(), msText(worst).c_str(), what, calls.c_str());
    return ok();
}

CommandResult runExpectHeap(MeasureCommands&, const Command& command)
{
    const CallBudget* budget = CallBudget::installed();
    const CallBudget::Figures* largest = nullptr;
    if (budget) {
        // If the largest peak is within the limit, so is that of each other call; one comparison
        // settles the check and gives the name to report. On a tie the call listed first is kept.
        for (const CallBudget::Figures& figures : budget->figures()) {
            if (!largest || figures.worst.heapPeak > largest->worst.heapPeak)
                largest = &figures;
        }
    }
    // Not a pass: the check was not made.
    if (!HeapCounter::available())
        return failed(std::string("expect-heap: ") + HeapCounter::kNotCounted);
    if (!largest)
        return failed("expect-heap: no call into the plug-in was made");
    const long long peak = largest->worst.heapPeak;
    if (double(peak) > command.amount)
        return failed("expect-heap: " + largest->name + " grew the heap by " + sizeText(peak) + " at its peak, over the "
                      + sizeText((long long)command.amount) + " allowed");
    say("expect-heap %s: ok, %s at the most (%s)", sizeText((long long)command.amount).c_str(), sizeText(peak).c_str(),
        largest->name.c_str());
    return ok();
}

CommandResult runSoak(MeasureCommands& self, const Command& command)
{
    const char* home = getenv("EZX_APP_WRITE_PATH");
    // checkSoak() has made sure of whole days, at most 3660, so nothing is cut off and the result
    // fits an int: 2592000000 ms gives 30.
    const int days = int(command.durationMs / 86400000);
    const Soak::Result result = Soak::run(days, home ? home : ".", self.home().statusFile());
    char took[64];
    snprintf(took, sizeof took, "%.1f s", result.seconds);
    if (!result.growing.empty()) {
        std::string what;
        for (const std::string& figure : result.growing)
            what += (what.empty() ? "" : "; ") + figure;
        return failed("soak: grew without bound: " + what);
    }
    say("soak %s: %d days in %s, nothing grew without bound", command.words[1].c_str(), days, took);
    return ok();
}

CommandResult runNetwork(MeasureCommands& self, const Command& command)
{
    NetworkStandIn::Profile profile = NetworkStandIn::Profile::Normal;
    NetworkStandIn::profileNamed(command.text, &profile);
    NetworkStandIn& network = self.network();
    std::string error;
    // Comes before the configuration is touched: a profile that cannot be set leaves the URL as it
    // was.
    if (!network.setProfile(profile, &error))
        return failed(error);
    // The run's address follows the server, unless the configuration names a host of its
    // own: then the user's address is theirs, and the server only waits to be named.
    const char* home = getenv("EZX_APP_WRITE_PATH");
    const std::string name = self.home().pluginName();
    // The plug-in's name gives both the file and the group in it: for a plug-in named Demo,
    // setup/plg_idle_Demo.cfg and the group DemoPlugin.
    const std::string file = std::string(home ? home : ".") + "/setup/plg_idle_" + name + ".cfg";
    const QString group = QString::fromUtf8((name + "Plugin").c_str());
    SETUP_SET_Manager settings(QString::fromLocal8Bit(file.c_str()), false);
    QString current;
    settings.getSettingInfo(group, "URL", current, QString::null, false);
    const std::string url = current.isNull() ? std::string() : std::string(current.utf8().data());
    const std::string host = hostOf(url);
    std::string pointed;
    // kUnresolvedHost counts as the server's own name, so a URL holding it is replaced like a
    // loopback one instead of being kept as the user's. A missing URL was turned into an empty
    // string above and is filled in too.
    if (url.empty() || host == "127.0.0.1" || host == "localhost" || host == NetworkStandIn::kUnresolvedHost) {
        const std::string next = network.urlFor(pictureOf(url));
        if (next != url) {
            settings.setSettingInfo(group, "URL", QString::fromUtf8(next.c_str()), false);
            if (!settings.flush())
                return failed("network: cannot point URL in " + file + " at the server: "
                              + std::string(settings.errorString().utf8().data()));
        }
        pointed = "URL = " + next;
    } else {
        pointed = "URL left as the configuration has it (" + host + " is not the server's)";
    }
    if (profile == NetworkStandIn::Profile::Offline)
        say("network offline: nothing listens on 127.0.0.1:%d, a connection is refused; %s", network.port(), pointed.c_str());
    else
        say("network %s: the sample pictures at http://127.0.0.1:%d/; %s", command.text.c_str(), network.port(), pointed.c_str());
    return ok();
}

// The constructor and describe() share this table, so a described command is the one that runs.
// The two numbers after a name bound its argument count; the checks index their words without
// testing for them, so lowering a minimum here needs a change there too: checkExpectBudget() reads
// arguments[1].
const CommandRow<MeasureCommands> kRows[] = {
    { "clock", 1, 2, "clock YYYY-MM-DD HH:MM:SS",
      "set the wall clock to that moment, local time as TZ says (the plug-in's commands see it at once); the "
      "timers keep their due times, so the next tick comes as long after as it would have",
      checkClock, runClock },
    { "expect-budget", 2, 2, "expect-budget CALL LIMIT",
      "every call CALL (as the budget names it: activate, timerEvent, slotSystemMessage, paint, ...) took no more "
      "than LIMIT: CPU time (4ms, 800us), or instructions on the armel build under qemu-arm (3M, 250k)",
      checkExpectBudget, runExpectBudget },
    { "expect-heap", 1, 1, "expect-heap LIMIT",
      "no call into the plug-in grew the heap by more than LIMIT at its peak (400k, 2M; k and M of 1024); a "
      "failure names the call",
      checkExpectHeap, runExpectHeap },
    { "soak", 1, 1, "soak DAYS",
      "play DAYS (30d) of virtual time day by day, saying after each the heap, descriptors, children, files under "
      "the home, entries in /tmp and the status file's size; fails naming what grew without bound",
      checkSoak, runSoak },
    { "network", 1, 1, "network PROFILE",
      "serve the sample pictures from a local HTTP server on 127.0.0.1 under a network profile: normal, gprs, edge, "
      "3g (latency and bandwidth), offline (refused), unresolved (a name that never resolves), 404, 500, short (the "
      "body cut), stall, login-page (HTML for the picture); the run's URL is pointed at it unless the configuration "
      "names another host, and each request is said with what was sent and how long it took",
      checkNetwork, runNetwork },
};

} // namespace

bool MeasureCommands::parseBudgetLimit(const std::string& text, double* amount, bool* counted)
{
    // The order matters: places 0 to 2 are times, in milliseconds, and those from 3 on are counts,
    // which is what sets `*counted`. "800us" gives 0.8 and false, "3M" gives 3000000 and true. A
    // new time unit has to go before the empty suffix, and the 3 below has to move with it.
    static const Unit units[] = { { "ms", 1 }, { "us", 0.001 }, { "s", 1000 }, { "", 1 }, { "k", 1e3 }, { "M", 1e6 } };
    size_t which = 0;
    if (!parseAmount(text, units, sizeof units / sizeof units[0], amount, &which))
        return false;
    *counted = which >= 3;
    return true;
}

bool MeasureCommands::parseSize(const std::string& text, double* bytes)
{
    // "400k" gives 409600 and "2M" gives 2097152; a bare number is bytes. The unit's place says
    // nothing more here, so `which` is dropped.
    static const Unit units[] = { { "", 1 }, { "k", 1024 }, { "M", 1024 * 1024 } };
    size_t which = 0;
    return parseAmount(text, units, sizeof units / sizeof units[0], bytes, &which);
}

MeasureCommands::MeasureCommands(HomeScreen& home, CommandRegistry& registry)
    : m_home(home)
{
    registry.add(CommandReach::Everywhere, kRows, this);
}

// Defined here because the header only declares NetworkStandIn, and deleting it through the
// unique_ptr needs the full type.
MeasureCommands::~MeasureCommands() = default;

// The server object is made on first use and then kept, so later network commands switch the
// profile of the same one, and a run that does not ask for it has none. The reference stays valid
// as long as this object lives.
NetworkStandIn& MeasureCommands::network()
{
    if (!m_network)
        m_network.reset(new NetworkStandIn(runningProgramDirectory() + "/../samples"));
    return *m_network;
}

// A null object is enough for describing and for the checks, which take no object. The rows must
// not be run from such a registry: runSoak() and runNetwork() use `self`.
void MeasureCommands::describe(CommandRegistry& registry)
{
    registry.add(CommandReach::Everywhere, kRows, static_cast<MeasureCommands*>(nullptr));
}
