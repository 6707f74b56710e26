#ifndef NUBESKO_EMU_SHELLCONTROL_H
#define NUBESKO_EMU_SHELLCONTROL_H

#include "commands/CommandRegistry.h"

#include <qcstring.h>

#include <deque>
#include <memory>
#include <string>

class ListeningChannel;

// A running emulator's commands from a shell: any script command line, sent on the emulator's
// own QCop channel "EMU/Control" as "run(QString,QString)" with the line and a channel to
// answer on (messages/ControlProtocol.h), and the sender's working directory for its relative
// paths, is run through the run's command registry, the window's commands included in a
// window; the answer, "result(int,QString)" on that channel, carries 0 and an empty text, or 1
// and the error. `qcop --run LINE` sends one and waits for its answer.
//
// Only the emulator's own user reaches the channel: the QCop server takes no other peers. A
// blank or comment line is answered ok, as a script skips it; a line longer than
// ControlProtocol::kMaxLineBytes is refused, naming the limit.
//
// A command runs from the loop's idle handler (runPending()), never where the message is
// delivered: a message may arrive while a command is in the middle of its work (an advance
// serves QCop between its timers), and a command run there would run inside the other one. A
// command that waits in real time (wait-file) asks for the commands that came meanwhile
// itself (CommandRegistry::serveWhileWaiting()), so that the shell is answered at once; they
// run inside it. A command that opens a modal screen answers once the screen has closed; the
// commands sent after it run inside it, as a script's lines do.
class ShellControl
{
public:
    // Runs the lines through `registry`, which must outlive it.
    explicit ShellControl(CommandRegistry& registry);
    ~ShellControl();
    ShellControl(const ShellControl&) = delete;
    ShellControl& operator=(const ShellControl&) = delete;

    // Runs the commands that came since the last call, in their order, and answers each.
    void runPending();
    bool hasPending() const { return !m_pending.empty(); }

private:
    struct Request
    {
        std::string line;
        QCString replyChannel;
        std::string directory;   // the sender's working directory; empty: the emulator's
        std::string refusal;     // why the line is not run, said as its answer
    };
    void received(const QCString& msg, const QByteArray& data);

    CommandRegistry& m_registry;
    std::unique_ptr<ListeningChannel> m_channel;
    std::deque<Request> m_pending;
};

#endif
