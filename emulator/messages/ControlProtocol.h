#ifndef NUBESKO_EMU_CONTROLPROTOCOL_H
#define NUBESKO_EMU_CONTROLPROTOCOL_H

#include <stddef.h>

// The emulator's control channel, as `qcop --run` speaks it and the emulator's shell control
// answers: "run(QString,QString)" carries a command line and a channel to answer on,
// "run(QString,QString,QString)" the sender's working directory after them, which the line's
// relative paths are taken from (without it, the emulator's own); "result(int,QString)" on the
// answer channel carries the status (0 done, 1 failed) and the error.
namespace ControlProtocol {

constexpr const char* kChannel = "EMU/Control";
constexpr const char* kRunMessage = "run(QString,QString)";
constexpr const char* kRunInMessage = "run(QString,QString,QString)";
constexpr const char* kResultMessage = "result(int,QString)";

// The longest command line, in bytes of UTF-8: far more than any command needs, and small
// enough that a message carrying it (twice its size as a QString) stays well inside the largest
// frame QCop carries, the working directory beside it.
constexpr size_t kMaxLineBytes = 16 * 1024;

} // namespace ControlProtocol

#endif
