#ifndef NUBESKO_EMU_SHELLCONTROL_H
#define NUBESKO_EMU_SHELLCONTROL_H

#include "script/ScriptCommands.h"

#include <qcstring.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

class ListeningChannel;

// A running emulator's commands from a shell: any script command line, sent on the emulator's
// own QCop channel "EMU/Control" as "run(QString,QString)" with the line and a channel to
// answer on, is run through the script's command table; the answer, "result(int,QString)" on
// that channel, carries 0 and an empty text, or 1 and the error. `qcop --run LINE` sends one
// and waits for its answer. The line runs through the front end's own command runner: the
// script's command table (ScriptCommands) in a script run, the window's runCommand(), which
// adds the window's own commands to that table, in the window.
//
// Only the emulator's own user reaches the channel: the QCop server takes no other peers.
//
// A command runs from the loop's idle handler (runPending()), never where the message is
// delivered: a message may arrive while a command is in the middle of its work (an advance
// serves QCop between its timers, a wait-file while it waits), and a command run there
// would run inside the other one. A command that opens a modal screen answers once the
// screen has closed; the commands sent after it run inside it, as a script's lines do.
class ShellControl
{
public:
    // Runs one command line, as the front end in charge runs its own.
    using CommandRunner = std::function<CommandResult(const std::string& line)>;

    explicit ShellControl(CommandRunner runner);
    ~ShellControl();
    ShellControl(const ShellControl&) = delete;
    ShellControl& operator=(const ShellControl&) = delete;

    // Runs the commands that came since the last call, in their order, and answers each.
    void runPending();
    bool hasPending() const { return !m_pending.empty(); }
    void setCommandRunner(CommandRunner runner) { m_run = std::move(runner); }

    static const char* const kChannel;
    static const char* const kRunMessage;
    static const char* const kResultMessage;

private:
    struct Request
    {
        std::string line;
        QCString replyChannel;
    };
    void received(const QCString& msg, const QByteArray& data);

    CommandRunner m_run;
    std::unique_ptr<ListeningChannel> m_channel;
    std::deque<Request> m_pending;
};

#endif
