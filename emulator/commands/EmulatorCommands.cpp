/*
 * Implements the emulator's script commands, from moving the clock and sending QCop messages to
 * comparing the screen with a picture. A row of kRows ties a command's name and argument counts to
 * its manual text, an optional check and a run function. The check turns the words into typed
 * fields of a Command or gives an error text; the run function then works from those fields on the
 * home screen, the phone screen, QCop or the plug-in's shell and returns a CommandResult. Run
 * functions therefore rely on a check that has succeeded. Messages that the home screen reports
 * collect in one list, which the constructor's observer fills and the message expectations search.
 */
#include "commands/EmulatorCommands.h"

#include "commands/CommandArguments.h"
#include "commands/WaitFile.h"
#include "framework/Backlight.h"
#include "framework/HomeScreen.h"
#include "framework/PluginShell.h"
#include "messages/QCopArguments.h"
#include "screen/PhoneKeys.h"
#include "screen/PhoneScreen.h"
#include "screen/Screenshots.h"
#include "screen/Wallpaper.h"
#include "system/InputFile.h"
#include "system/Transcript.h"

#include <Integers.h>
#include <qcopchannel_qws.h>
#include <qeventloop.h>
#include <qeventloop_unix_p.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// expect-file reads at most this much of a file.
constexpr size_t kMaxExpectedFileBytes = 1024 * 1024;

// The hours are not wrapped into days, while minutes, seconds and milliseconds are remainders:
// 5430250 ms gives 01:30:30.250, and 90000000 ms gives 25:00:00.000.
std::string clockText(long long ms)
{
    char text[64];
    snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

// A default-constructed CommandResult stands for success, so a run function needs to fill in
// nothing unless it fails.
CommandResult ok()
{
    return CommandResult {};
}

CommandResult failed(const std::string& error)
{
    return CommandResult { false, error };
}

// The checks: each fills a command from its words.

// The largest difference of a channel that a screenshot may show.
bool parseTolerance(const std::string& text, int* tolerance)
{
    // Three digits at most, as 255 has.
    return text.size() <= 3 && parseInteger(text, 0, 255, tolerance);
}

// Like most checks here, this one indexes its words without testing their count and relies on the
// row's minimum and maximum. The words exclude the command's name: arguments[0] here is
// command.words[1] in runAdvance.
bool checkAdvance(const CommandWords& arguments, Command* command, std::string* error)
{
    if (CommandArguments::parseDuration(arguments[0], &command->durationMs))
        return true;
    *error = "bad duration '" + arguments[0] + "' (e.g. 500ms, 30s, 90m, 2h, 1d, 1h30m)";
    return false;
}

// The qcop command's words after its name: data options, then CHANNEL, MESSAGE and the ARGs
// that MESSAGE's argument list types.
bool checkQcop(const CommandWords& arguments, Command* command, std::string* error)
{
    // Collects the payload in the order it is given: the data options go in first, then the typed
    // ARGs behind them.
    QCopArguments data;
    size_t at = 0;
    // Options count only in front of CHANNEL. The first word that does not start with "--" ends
    // the loop, so a later ARG such as "--x" is passed on as an ARG and not taken for an option.
    while (at < arguments.size() && arguments[at].compare(0, 2, "--") == 0) {
        const std::string& option = arguments[at];
        if (!QCopArguments::isDataOption(option)) {
            *error = "qcop: unknown option " + option + " (--hex HEX, --qstring TEXT)";
            return false;
        }
        // An option as the very last word has no value to read; without this test the next line
        // would index past the end.
        if (at + 1 >= arguments.size()) {
            *error = "qcop: option " + option + " needs a value";
            return false;
        }
        if (!data.addDataOption(option, arguments[at + 1], error)) {
            *error = "qcop: " + option + ": " + *error;
            return false;
        }
        at += 2;
    }
    // The row's minimum of two words does not settle this, as "qcop --hex 01" has two words and
    // still lacks both names. The subtraction cannot wrap: `at` moves by two only after the
    // value's word was found to exist, so it is at most the size.
    if (arguments.size() - at < 2) {
        *error = "qcop: CHANNEL and MESSAGE are required";
        return false;
    }
    if (arguments[at].empty()) {
        *error = "qcop: CHANNEL is empty";
        return false;
    }
    // The words after MESSAGE go along as they are, possibly none; matching them to the types that
    // MESSAGE lists is left to addMessageArguments.
    if (!data.addMessageArguments(arguments[at + 1], CommandWords(arguments.begin() + long(at) + 2, arguments.end()), error)) {
        *error = "qcop: " + *error;
        return false;
    }
    // The command is filled only now that each step has succeeded, so a rejected qcop leaves these
    // fields alone.
    command->channel = arguments[at];
    command->message = arguments[at + 1];
    // QByteArray shares its bytes explicitly, so copy() gives the command a buffer of its own
    // instead of one shared with the local builder.
    command->data = data.data().copy();
    return true;
}

// The optional TIMEOUT of the commands that wait in real time, the argument at `at` when
// there is one: the default without it, at most five minutes.
bool checkTimeout(const CommandWords& arguments, size_t at, Command* command, std::string* error)
{
    // The default goes in first and a parsed TIMEOUT overwrites it. With the limit of five
    // minutes, "5m" (300000 ms) is accepted, while "6m" (360000 ms) parses but is refused with the
    // same error as a word that is no duration.
    command->durationMs = EmulatorCommands::kDefaultWaitMs;
    if (arguments.size() <= at
        || (CommandArguments::parseDuration(arguments[at], &command->durationMs)
            && command->durationMs <= EmulatorCommands::kMaxWaitMs))
        return true;
    *error = "bad timeout '" + arguments[at] + "' (a duration of at most 5m, e.g. 10s)";
    return false;
}

bool checkWaitFile(const CommandWords& arguments, Command* command, std::string* error)
{
    // PATH is word 0, so the optional TIMEOUT is looked for at word 1; settle has no PATH and
    // looks at word 0.
    command->path = CommandArguments::pathOf(*command, arguments[0]);
    return checkTimeout(arguments, 1, command, error);
}

bool checkSettle(const CommandWords& arguments, Command* command, std::string* error)
{
    return checkTimeout(arguments, 0, command, error);
}

bool checkExpectFile(const CommandWords& arguments, Command* command, std::string* error)
{
    command->path = CommandArguments::pathOf(*command, arguments[0]);
    // Two words mean a comparison with the first line. A second word "--contains" is excluded
    // because its TEXT is missing then: "expect-file out.txt --contains" ends in the usage error
    // rather than looking for a line that reads "--contains".
    if (arguments.size() == 2 && arguments[1] != "--contains") {
        command->text = arguments[1];
        return true;
    }
    if (arguments.size() == 3 && arguments[1] == "--contains") {
        command->contains = true;
        command->text = arguments[2];
        return true;
    }
    *error = "expected expect-file PATH TEXT or expect-file PATH --contains TEXT";
    return false;
}

// Tests the output path while the command is being checked, so an unusable one is reported before
// runScreenshot is reached. The path is also noted in files, where the checks list the files a
// command reads or writes.
bool checkScreenshot(const CommandWords& arguments, Command* command, std::string* error)
{
    command->path = CommandArguments::pathOf(*command, arguments[0]);
    command->files.push_back(command->path);
    if (CommandArguments::checkOutputFile(command->path, error))
        return true;
    *error = "screenshot: " + *error;
    return false;
}

bool checkExpectScreenshot(const CommandWords& arguments, Command* command, std::string* error)
{
    // Two words are wrong whatever they are, since --tolerance needs its number: the valid counts
    // are one and three. With one word the tolerance keeps the value that the Command came with.
    if (arguments.size() == 2 || (arguments.size() == 3 && arguments[1] != "--tolerance")) {
        *error = "expected expect-screenshot REF or expect-screenshot REF --tolerance N";
        return false;
    }
    if (arguments.size() == 3 && !parseTolerance(arguments[2], &command->tolerance)) {
        *error = "expect-screenshot: bad tolerance '" + arguments[2] + "' (0 to 255, the largest difference of a channel)";
        return false;
    }
    command->path = CommandArguments::pathOf(*command, arguments[0]);
    command->files.push_back(command->path);
    // Only the two pictures written on a mismatch are tested as output files. The reference is
    // merely read, and whether it exists is left to runExpectScreenshot, which has a message of
    // its own for a missing one.
    const char* suffixes[] = { "actual", "diff" };
    for (const char* suffix : suffixes) {
        command->files.push_back(Screenshots::besideReference(command->path, suffix));
        if (!CommandArguments::checkOutputFile(command->files.back(), error)) {
            *error = "expect-screenshot: " + *error;
            return false;
        }
    }
    return true;
}

// Serves wallpaper and, through checkLanguage, language. It refuses only an empty name; whether
// the file exists and can be used shows when the command runs.
bool checkFileName(const CommandWords& arguments, Command* command, std::string* error)
{
    if (arguments[0].empty()) {
        *error = "the file name is empty";
        return false;
    }
    command->path = CommandArguments::pathOf(*command, arguments[0]);
    command->files.push_back(command->path);
    return true;
}

bool checkLanguage(const CommandWords& arguments, Command* command, std::string* error)
{
    // "-": the built-in texts, no file.
    if (arguments[0] == "-")
        return true;
    return checkFileName(arguments, command, error);
}

// Three states are held in two flags: "off" sets off, "on" sets on, and "dim" leaves both false.
// For "off" the on flag stays untouched, yet runLcd passes it to switchDisplay, so that word
// depends on a fresh Command having it false. The error of parseOnOff is replaced because that
// function is told of only two of the three words.
bool checkLcd(const CommandWords& arguments, Command* command, std::string* error)
{
    if (arguments[0] == "off") {
        command->off = true;
        return true;
    }
    if (CommandArguments::parseOnOff("lcd", "on", "dim", arguments[0], command, error))
        return true;
    *error = "lcd takes on, dim or off, not '" + arguments[0] + "'";
    return false;
}

bool checkKey(const CommandWords& arguments, Command* command, std::string* error)
{
    // The command keeps a pointer to the key and not a copy, so the key must outlive the command.
    // Null means an unknown name and is refused here, which is what allows runKey to dereference
    // it untested.
    command->key = phoneKeyByName(arguments[0]);
    if (command->key)
        return true;
    *error = "unknown key '" + arguments[0] + "' (" + phoneKeyNames() + ")";
    return false;
}

bool checkFocus(const CommandWords& arguments, Command* command, std::string* error)
{
    return CommandArguments::parseOnOff("focus", "on", "off", arguments[0], command, error);
}

bool checkEditMode(const CommandWords& arguments, Command* command, std::string* error)
{
    return CommandArguments::parseOnOff("edit-mode", "on", "off", arguments[0], command, error);
}

bool checkMove(const CommandWords& arguments, Command* command, std::string* error)
{
    // There are two targets, and the loop runs over as many words as it gets, so it depends on the
    // row's limit of exactly two. The first word goes to x, the second to y.
    int* values[] = { &command->x, &command->y };
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!CommandArguments::parseCoordinate(arguments[i], values[i])) {
            *error = "move: '" + arguments[i] + "' is not a coordinate (a whole number from -4096 to 4096)";
            return false;
        }
    }
    return true;
}

bool checkExpectMessage(const CommandWords& arguments, Command* command, std::string* error)
{
    command->channel = arguments[0];
    command->message = arguments[1];
    // Keeps "no payload given" apart from "an empty payload": without a third word any payload
    // matches, while "-" asks for a message that carries none.
    command->withData = arguments.size() > 2;
    if (!command->withData || QCopArguments::parseHex(arguments[2], &command->data))
        return true;
    *error = "bad payload '" + arguments[2] + "' (hex digits, two per byte, or - for none)";
    return false;
}

// Cannot fail, hence the unnamed error. The message stays unset when only CHANNEL is given, and
// runExpectNoMessage tells the two forms apart by the number of words.
bool checkExpectNoMessage(const CommandWords& arguments, Command* command, std::string*)
{
    command->channel = arguments[0];
    if (arguments.size() > 1)
        command->message = arguments[1];
    return true;
}

// Stores "live" as on and "none" as not on, so runExpectPlugin can compare the flag directly with
// isPluginLive().
bool checkPlugin(const CommandWords& arguments, Command* command, std::string* error)
{
    return CommandArguments::parseOnOff("expect-plugin", "live", "none", arguments[0], command, error);
}

// The functions the rows run.

CommandResult runAdvance(EmulatorCommands&, const Command& command)
{
    QEventLoop* loop = QEventLoop::instance();
    // The clock does not run ahead of what the commands of an earlier moment are still doing:
    // their time stamps and files are then the ones that moment gives.
    std::string unsettled;
    // Jobs that do not end within the default wait bring only a warning here, and the clock moves
    // all the same; the settle command treats the same outcome as a failure.
    if (PluginShell::settlesBeforeAdvance() && !PluginShell::settle(EmulatorCommands::kDefaultWaitMs, &unsettled))
        warn("advance: the plug-in's background jobs are %s; the clock moves on", unsettled.c_str());
    // A window's real clock jumps as its next-timer key makes it, and runs on from there.
    const bool real = loop->clockMode() == QEventLoop::Real;
    // The jump is made in Virtual mode and the former mode is put back afterwards. A loop that was
    // already virtual stays so, and its clock stands still between advances.
    if (real)
        loop->setClockMode(QEventLoop::Virtual);
    int fired = loop->advanceClock(command.durationMs);
    if (real)
        loop->setClockMode(QEventLoop::Real);
    // The shell is told only after the timers have fired and the mode is restored, so it sees the
    // clock at its new time.
    PluginShell::clockMoved();
    // The duration is printed as the script wrote it, because words[0] is the command's name and
    // words[1] its first argument.
    say("advance %s: %d timer event%s fired, clock %s", command.words[1].c_str(), fired, fired == 1 ? "" : "s",
        clockText(loop->now()).c_str());
    return ok();
}

CommandResult runQcop(EmulatorCommands&, const Command& command)
{
    if (!QCopChannel::send(command.channel.c_str(), command.message.c_str(), command.data))
        return failed("qcop: the message to " + command.channel + " was refused");
    say("qcop %s %s %s: sent", command.channel.c_str(), command.message.c_str(), hexOf(command.data).c_str());
    return ok();
}

CommandResult runSettle(EmulatorCommands&, const Command& command)
{
    // Measured on the monotonic clock because the loop's own clock may be virtual and would then
    // show no time passing during the wait.
    const long long start = QEventLoopUnix::monotonicMs();
    std::string error;
    if (!PluginShell::settle(command.durationMs, &error))
        return failed("settle: the plug-in's background jobs are " + error);
    say("settle: the plug-in's background jobs have ended, %lld ms", QEventLoopUnix::monotonicMs() - start);
    return ok();
}

// The wait blocks this command but not the emulator: the callback lets the registry serve other
// work in between. That work can run while this function is still on the stack.
CommandResult runWaitFile(EmulatorCommands& self, const Command& command)
{
    CommandRegistry& registry = self.registry();
    const WaitFileResult result =
        waitForFinishedFile(command.path, command.durationMs, [&registry] { registry.serveWhileWaiting(); });
    switch (result.outcome) {
    case WaitFileResult::Outcome::Finished:
        say("wait-file %s: %lld bytes", command.path.c_str(), result.size);
        return ok();
    case WaitFileResult::Outcome::Interrupted:
        // The front end sees the interrupt itself and ends the run.
        return ok();
    case WaitFileResult::Outcome::DidNotAppear:
    case WaitFileResult::Outcome::StillGrowing:
        break;
    }
    // Finished and Interrupted have returned above, so anything other than DidNotAppear is
    // reported as still growing. An outcome added later needs its own case, or it would get that
    // text too.
    const char* what = result.outcome == WaitFileResult::Outcome::DidNotAppear ? " did not appear" : " was still growing";
    return failed("wait-file: " + command.path + what + " within " + std::to_string(command.durationMs) + " ms");
}

CommandResult runExpectFile(EmulatorCommands&, const Command& command)
{
    const std::string& path = command.path;
    const std::string& expected = command.text;
    std::string content;
    std::string error;
    if (!readRegularFile(path, kMaxExpectedFileBytes, &content, &error))
        return failed("expect-file: " + error);
    if (command.contains) {
        // An empty TEXT is found at position 0 of any content, so with --contains it passes for
        // each file that can be read.
        if (content.find(expected) == std::string::npos)
            return failed("expect-file: " + path + " does not contain \"" + expected + "\"");
        say("expect-file %s --contains \"%s\": ok", path.c_str(), expected.c_str());
        return ok();
    }
    // Without a newline, find() gives npos and substr() takes the whole content; an empty file has
    // an empty first line. Only the newline is cut off: a file holding "ok\r\n" yields "ok\r",
    // which does not equal "ok".
    std::string first = content.substr(0, content.find('\n'));
    if (first != expected)
        return failed("expect-file: the first line of " + path + " is \"" + first + "\", not \"" + expected + "\"");
    say("expect-file %s \"%s\": ok", path.c_str(), expected.c_str());
    return ok();
}

CommandResult runScreenshot(EmulatorCommands&, const Command& command)
{
    std::string error;
    if (!Screenshots::savePng(PhoneScreen::framebuffer(), command.path, &error))
        return failed("screenshot: " + error);
    say("screenshot %s: %dx%d", command.path.c_str(), PhoneScreen::width(), PhoneScreen::height());
    return ok();
}

// Works in stages: the reference must be a usable file, then load as PNG, then match in size, then
// in pixels. A failure at any stage tries to leave the actual screen beside the reference, and the
// message names that file or says why it could not be saved. A match writes nothing.
CommandResult runExpectScreenshot(EmulatorCommands&, const Command& command)
{
    const std::string& reference = command.path;
    const int tolerance = command.tolerance;
    const QPixmap& actual = PhoneScreen::framebuffer();
    const std::string actualPath = Screenshots::besideReference(reference, "actual");
    std::string error;
    QPixmap expected;
    std::string unusable;
    if (!checkRegularFile(reference, InputFile::kNoLimit, &unusable)) {
        struct stat info;
        // lstat does not follow links, so a dangling link counts as present. The advice to rename
        // the screen's picture to the reference is given only when nothing has that name; other
        // errors, such as a denied access, report the reason from checkRegularFile.
        const bool missing = lstat(reference.c_str(), &info) != 0 && errno == ENOENT;
        std::string saved;
        if (!Screenshots::savePng(actual, actualPath, &error))
            saved = "; " + error;
        else if (missing)
            saved = "; the screen is in " + actualPath + ", which becomes the reference when renamed to " + reference;
        else
            saved = "; the screen is in " + actualPath;
        return failed("expect-screenshot: " + (missing ? "the reference " + reference + " does not exist" : unusable) + saved);
    }
    // The format is named, so a file holding another kind of picture is refused even if Qt could
    // read it.
    if (!expected.load(QString::fromLocal8Bit(reference.c_str()), "PNG")) {
        const std::string saved =
            Screenshots::savePng(actual, actualPath, &error) ? "; the screen is in " + actualPath : "; " + error;
        return failed("expect-screenshot: cannot read the reference " + reference + " as a PNG picture" + saved);
    }
    Screenshots::Comparison result = Screenshots::compare(actual, expected, tolerance);
    // The size is tested first, so pictures of different sizes fail whatever the count of
    // differing pixels says.
    if (result.sameSize && result.differing == 0) {
        say("expect-screenshot %s: ok (largest difference %d, tolerance %d)", reference.c_str(), result.largestDifference,
            tolerance);
        return ok();
    }
    // Saved before the kind of mismatch is told apart, because both messages below refer to this
    // file.
    if (!Screenshots::savePng(actual, actualPath, &error))
        return failed("expect-screenshot: " + reference + " differs, and " + error);
    auto size = [](const QPixmap& picture) {
        return std::to_string(picture.width()) + "x" + std::to_string(picture.height());
    };
    // Pictures of different sizes end here without a .diff.png, as their pixels have no common
    // positions to compare.
    if (!result.sameSize)
        return failed("expect-screenshot: the screen is " + size(actual) + ", the reference " + reference + " "
                      + size(expected) + "; the screen is in " + actualPath);
    const std::string differencePath = Screenshots::besideReference(reference, "diff");
    if (!Screenshots::savePng(result.difference, differencePath, &error))
        return failed("expect-screenshot: " + reference + " differs (the screen is in " + actualPath + "), and " + error);
    char first[128];
    // A pixel prints as eight hex digits in QRgb's order of alpha, red, green, blue, so opaque red
    // is #ff0000. with its alpha in front: #ffff0000.
    snprintf(first, sizeof first, "the first at %d,%d is #%08x, not #%08x", result.firstX, result.firstY,
             unsigned(result.actualPixel), unsigned(result.expectedPixel));
    const std::string count = std::to_string(result.differing) + (result.differing == 1 ? " pixel differs" : " pixels differ");
    return failed("expect-screenshot: " + count + " from " + reference + " by more than " + std::to_string(tolerance) + " ("
                  + first + "); wrote " + actualPath + " and " + differencePath);
}

// Suspend and resume must alternate, with the home screen's background flag as the only memory of
// it: a second suspend in a row fails and changes nothing.
CommandResult runSuspend(EmulatorCommands& self, const Command&)
{
    if (self.home().isInBackground())
        return failed("suspend: another application is already in front (resume first)");
    // Printed before the state changes, so whatever the change itself prints follows this line in
    // the transcript.
    say("suspend: another application in front");
    self.home().setInBackground(true);
    return ok();
}

CommandResult runResume(EmulatorCommands& self, const Command&)
{
    if (!self.home().isInBackground())
        return failed("resume: no application is in front of the idle screen (suspend first)");
    // The settings screen and the other application are separate covers. Resuming takes away only
    // the application, so the line says when the settings screen is still on top.
    say("resume: the idle screen in front%s", self.home().isSettingsOpen() ? ", still under the settings screen" : "");
    self.home().setInBackground(false);
    return ok();
}

// The line is printed before the attempt, so the transcript shows it even when the command then
// fails for want of a live plug-in.
CommandResult runFocus(EmulatorCommands& self, const Command& command)
{
    say("focus %s", command.words[1].c_str());
    if (!self.home().setPluginFocused(command.on))
        return failed("focus: no plug-in object is live");
    return ok();
}

CommandResult runEditMode(EmulatorCommands& self, const Command& command)
{
    say("edit-mode %s", command.words[1].c_str());
    self.home().setEditMode(command.on);
    return ok();
}

CommandResult runMove(EmulatorCommands& self, const Command& command)
{
    say("move %d %d", command.x, command.y);
    std::string error;
    if (!self.home().movePlugin(QPoint(command.x, command.y), &error))
        return failed("move: " + error);
    return ok();
}

// For "-" the check set no path, and changeLanguage receives the field as it is. The line prints
// the script's own word, so "-" shows up there.
CommandResult runLanguage(EmulatorCommands& self, const Command& command)
{
    std::string error;
    if (!self.home().changeLanguage(command.path, &error))
        return failed("language: " + error);
    say("language %s: set", command.words[1].c_str());
    return ok();
}

CommandResult runWallpaper(EmulatorCommands&, const Command& command)
{
    QPixmap picture;
    std::string error;
    // The error is passed on without a "wallpaper:" prefix, unlike those of the neighbouring
    // commands, so loadWallpaper's text has to stand on its own.
    if (!loadWallpaper(command.path, PhoneScreen::width(), PhoneScreen::height(), &picture, &error))
        return failed(error);
    // Set before the message goes out, so that a listener which redraws on showWallPaper already
    // finds the new picture.
    PhoneScreen::setWallpaper(picture);
    say("wallpaper %s: set", command.path.c_str());
    // The system tells every listener that the wallpaper changed.
    QCopChannel::send(HomeScreen::kSystemChannel, "showWallPaper");
    return ok();
}

CommandResult runLcd(EmulatorCommands&, const Command& command)
{
    // A dark display is the user's switch, not a message: it is switched here, and lit again
    // here too, so that it comes on even where nobody serves "EZX/System".
    if (command.off || (command.on && PhoneScreen::backlight() == PhoneScreen::Backlight::Off)) {
        Backlight::switchDisplay(command.on);
        return ok();
    }
    // Reached by "dim" in any state and by "on" while the display is not off. Nothing here sets
    // the brightness for these two; the command only sends the message.
    const char* message = command.on ? "LCDOn" : "DPL_BKLGT_DIMMED";
    QCopChannel::send(HomeScreen::kSystemChannel, message);
    say("lcd %s: sent %s", command.words[1].c_str(), message);
    return ok();
}

CommandResult runKey(EmulatorCommands& self, const Command& command)
{
    say("key %s", command.key->name);
    self.home().pressKey(*command.key);
    return ok();
}

CommandResult runSettings(EmulatorCommands& self, const Command&)
{
    if (self.home().isSettingsOpen())
        return failed("settings: the settings screen is already open");
    self.home().openSettings();
    return ok();
}

// Searches from the oldest message on and takes the first match. A failed search leaves the list
// as it was and names its whole content in the error.
CommandResult runExpectMessage(EmulatorCommands& self, const Command& command)
{
    const std::string& channel = command.channel;
    const std::string& msg = command.message;
    // Both sides are put through hexOf, so payloads are compared in one spelling and not in the
    // one the script used.
    const std::string hex = command.withData ? hexOf(command.data) : std::string();
    for (size_t i = 0; i < self.received().size(); ++i) {
        const EmulatorCommands::Message& m = self.received()[i];
        if (m.channel == channel && m.msg == msg && (!command.withData || m.hex == hex)) {
            say("expect-message %s %s: ok (%s)", channel.c_str(), msg.c_str(), m.hex.c_str());
            // Removes the match and all messages before it, so expectations must follow the order
            // of arrival. With A, B, C received, expecting B (index 1) erases two entries and
            // leaves C; expecting A after that fails. It comes after the printing because m refers
            // into this list.
            self.received().erase(self.received().begin(), self.received().begin() + long(i) + 1);
            return ok();
        }
    }
    std::string seen;
    for (const EmulatorCommands::Message& m : self.received())
        seen += (seen.empty() ? "" : "; ") + m.channel + " " + m.msg + " " + m.hex;
    return failed("expect-message: no " + channel + " " + msg + (command.withData ? " " + hex : "")
                  + " since the last check (received: " + (seen.empty() ? "nothing" : seen) + ")");
}

CommandResult runExpectNoMessage(EmulatorCommands& self, const Command& command)
{
    // The words include the command's name, so three of them mean that a MESSAGE was given; with
    // fewer, any message on the channel is a failure.
    const bool anyMessage = command.words.size() < 3;
    // Looks without removing anything, so a later expect-message can still match what is in the
    // list. What an earlier match erased is no longer seen here.
    for (const EmulatorCommands::Message& m : self.received()) {
        if (m.channel == command.channel && (anyMessage || m.msg == command.message))
            return failed("expect-no-message: received " + m.channel + " " + m.msg + " " + m.hex);
    }
    say("expect-no-message %s%s%s: ok", command.channel.c_str(), anyMessage ? "" : " ",
        anyMessage ? "" : command.message.c_str());
    return ok();
}

CommandResult runExpectPlugin(EmulatorCommands& self, const Command& command)
{
    // One comparison covers both forms; on a mismatch the actual state decides which text applies,
    // as the expectation is then its opposite.
    if (self.home().isPluginLive() != command.on) {
        if (self.home().isPluginLive())
            return failed("expect-plugin: a plug-in object is live");
        // Why not, as the panel says it: a build that did not load names its error.
        const std::string why = self.home().noPluginReason();
        return failed("expect-plugin: a plug-in object is not live" + (why.empty() ? std::string() : " (" + why + ")"));
    }
    say("expect-plugin %s: ok", command.words[1].c_str());
    return ok();
}

CommandResult runReload(EmulatorCommands& self, const Command&)
{
    say("reload");
    std::string error;
    if (!self.home().reloadPlugin(&error))
        return failed("reload: " + error);
    return ok();
}

// Asking the loop to exit does not stop this function: the command still returns success, and the
// loop ends after control is back in it.
CommandResult runQuit(EmulatorCommands& self, const Command&)
{
    say("quit");
    self.quit();
    return ok();
}

} // namespace

// The commands. Adding one is one row here and the function it runs above; the manual (--help)
// and the READMEs' tables are made from these rows.
const CommandRow<EmulatorCommands> kRows[] = {
    { "advance", 1, 1, "advance DURATION",
      "move the virtual clock (500ms, 30s, 90m, 2h, 1d, 1h30m), firing each timer that falls due, in order, and say "
      "how many fired; in the window the clock then runs on in real time",
      checkAdvance, runAdvance },
    { "qcop", 2, -1, "qcop [--hex HEX] [--qstring TEXT]... CHANNEL MESSAGE [ARG...]",
      "send a message; MESSAGE(type,...) types the ARGs as the qcop tool does (QString, QCString, int, bool); "
      "--qstring and --hex put a QString or raw bytes in the data first",
      checkQcop, runQcop },
    { "wait-file", 1, 2, "wait-file PATH [TIMEOUT]",
      "wait in real time (default 10s, at most 5m) until the file exists and is finished (its writer "
      "closed it, a finished file was renamed onto it, or it went 250 ms unchanged), serving QCop and the "
      "shell's commands meanwhile",
      checkWaitFile, runWaitFile },
    { "settle", 0, 1, "settle [TIMEOUT]",
      "wait in real time (default 10s, at most 5m) until what the plug-in's shell commands left running in the "
      "background has ended, serving QCop meanwhile; the clock stands still",
      checkSettle, runSettle },
    { "expect-file", 2, 3, "expect-file PATH [--contains] TEXT",
      "the file's first line is TEXT (with --contains: the file contains TEXT)", checkExpectFile, runExpectFile },
    { "screenshot", 1, 1, "screenshot FILE", "write the composed screen as PNG; a failure says why",
      checkScreenshot, runScreenshot },
    { "expect-screenshot", 1, 3, "expect-screenshot REF [--tolerance N]",
      "the screen matches the PNG picture REF, each channel of each pixel within N (0 to 255, default 0); "
      "otherwise REF's name with .actual.png (the screen) and .diff.png (the screen faded to grey, differing "
      "pixels in red) is written beside it; a missing REF leaves the .actual.png, ready to become one",
      checkExpectScreenshot, runExpectScreenshot },
    { "wallpaper", 1, 1, "wallpaper FILE", "a new wallpaper, then showWallPaper on EZX/System", checkFileName,
      runWallpaper },
    { "lcd", 1, 1, "lcd on|dim|off",
      "send LCDOn or DPL_BKLGT_DIMMED on EZX/System; off switches the display off, sending DPL_BKLGT_DIMMED on the "
      "way there (the system has no message for a dark panel), on lights it again",
      checkLcd, runLcd },
    { "key", 1, 1, "key NAME",
      "press and release a phone key; menu that no window takes opens the settings screen", checkKey, runKey },
    { "settings", 0, 0, "settings",
      "open the settings screen through a setting-info object, as a framework does", nullptr, runSettings },
    { "suspend", 0, 0, "suspend",
      "another application comes in front of the idle screen: the plug-in is suspended", nullptr, runSuspend },
    { "resume", 0, 0, "resume",
      "the idle screen is in front again: the plug-in is resumed unless the settings screen still covers it", nullptr,
      runResume },
    { "focus", 1, 1, "focus on|off",
      "the idle screen's focus moves onto the plug-in or away (setFocused); keys go to the plug-in while it has "
      "the focus and nothing covers the idle screen",
      checkFocus, runFocus },
    { "edit-mode", 1, 1, "edit-mode on|off",
      "the idle screen enters or leaves its edit mode (setEditMode); a plug-in created meanwhile is told after "
      "activate()",
      checkEditMode, runEditMode },
    { "move", 2, 2, "move X Y", "drag the plug-in to X,Y in edit mode (moveTo), then show the pluginRect() it answers",
      checkMove, runMove },
    { "language", 1, 1, "language FILE|-",
      "switch to the language file FILE (- for the built-in texts) and tell the plug-in (languageChanged())",
      checkLanguage, runLanguage },
    { "expect-message", 2, 3, "expect-message CHANNEL MESSAGE [HEX]",
      "the framework received that message (with that payload, - for none) since the last match", checkExpectMessage,
      runExpectMessage },
    { "expect-no-message", 1, 2, "expect-no-message CHANNEL [MESSAGE]",
      "the framework received no such message since the last match", checkExpectNoMessage, runExpectNoMessage },
    { "expect-plugin", 1, 1, "expect-plugin live|none", "whether a plug-in object is live", checkPlugin,
      runExpectPlugin },
    { "reload", 0, 0, "reload",
      "take the plug-in out (destroyInstance), unload its library, load the file again and start the plug-in, as "
      "--watch does for each new build",
      nullptr, runReload },
    { "quit", 0, 0, "quit", "end the run with status 0, as the end of the script does", nullptr, runQuit },
};

// Registers the rows with this object as the one their functions act on, and starts collecting
// messages at once, so those that arrive before the first expectation count too. Both references
// are kept, so the home screen and the registry must outlive this object.
EmulatorCommands::EmulatorCommands(HomeScreen& home, CommandRegistry& registry)
    : m_home(home)
    , m_registry(registry)
    , m_quit([] { QEventLoop::instance()->exit(0); })
{
    registry.add(CommandReach::Everywhere, kRows, this);
    m_home.setMessageObserver([this](const QCString& channel, const QCString& msg, const QByteArray& data) {
        // A null QCString has null data(), from which a std::string must not be built, so it is
        // stored as an empty text. The payload is kept as hex text, which leaves the entry
        // independent of the sender's buffer.
        m_messages.push_back(Message { channel.data() ? channel.data() : "", msg.data() ? msg.data() : "", hexOf(data) });
    });
}

// The observer captured this object, so it has to be removed before the message list goes away; a
// message arriving later would otherwise be written into a destroyed object.
EmulatorCommands::~EmulatorCommands()
{
    m_home.setMessageObserver(nullptr);
}

// Adds the same rows with no object behind them, enough for listing names and manual texts.
// Commands added this way must not be run, since many of the functions use the object they are
// given.
void EmulatorCommands::describe(CommandRegistry& registry)
{
    registry.add(CommandReach::Everywhere, kRows, static_cast<EmulatorCommands*>(nullptr));
}

// Does nothing when no quit action is set. The one set by the constructor ends the event loop with
// status 0.
void EmulatorCommands::quit()
{
    if (m_quit)
        m_quit();
}
