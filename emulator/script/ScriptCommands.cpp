/*
 * Carries out script commands against the emulated phone and answers each with a CommandResult. A
 * text line is parsed, dispatched on its kind and handed to one method, which either changes
 * something (the clock, the home screen, the display, a message channel) or checks a file, a
 * picture, the plug-in or the messages received. Those messages arrive through an observer set on
 * the home screen for the lifetime of this object, and they pile up in m_messages until a
 * successful expect-message consumes them. Progress is reported through say(), while a failure
 * travels back to the caller as the text in the result.
 */
#include "script/ScriptCommands.h"

#include "framework/Backlight.h"
#include "framework/HomeScreen.h"
#include "framework/PluginShell.h"
#include "framework/QCopArguments.h"
#include "screen/PhoneKeys.h"
#include "screen/PhoneScreen.h"
#include "screen/Screenshots.h"
#include "screen/Wallpaper.h"
#include "script/WaitFile.h"
#include "system/Transcript.h"
#include "system/InputFile.h"

#include <qcopchannel_qws.h>
#include <qeventloop.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// expect-file reads at most this much of a file.
constexpr size_t kMaxExpectedFileBytes = 1024 * 1024;

// Hours are not wrapped at a day: 3725042 ms gives "01:02:05.042" and 90000000 ms gives
// "25:00:00.000".
std::string clockText(long long ms)
{
    char text[64];
    snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

CommandResult ok()
{
    return CommandResult {};
}

CommandResult failed(const std::string& error)
{
    return CommandResult { false, error };
}

} // namespace

// By default quit leaves the event loop with code 0; the loop is looked up when quit runs, not
// when this object is made.
ScriptCommands::ScriptCommands(HomeScreen& home)
    : m_home(home)
    , m_quit([] { QEventLoop::instance()->exit(0); })
{
    // The observer captures this, so the destructor has to clear it. A null channel or message
    // name is stored as an empty string, because a std::string must not be built from a null
    // pointer. The payload is kept as hex, the form in which expectMessage() compares and prints
    // it.
    m_home.setMessageObserver([this](const QCString& channel, const QCString& msg, const QByteArray& data) {
        m_messages.push_back(Message { channel.data() ? channel.data() : "", msg.data() ? msg.data() : "", hexOf(data) });
    });
}

ScriptCommands::~ScriptCommands()
{
    m_home.setMessageObserver(nullptr);
}

// A line that does not parse returns the parser's own error and runs nothing.
CommandResult ScriptCommands::run(const std::string& line)
{
    ScriptParser::Command command;
    std::string error;
    if (!ScriptParser::parse(line, &command, &error))
        return failed(error);
    return run(command);
}

CommandResult ScriptCommands::run(const Command& command)
{
    using Kind = ScriptParser::Kind;
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new Kind without a method. A value outside the enumeration falls through to the
    // failure below.
    switch (command.kind) {
    case Kind::Advance: return advance(command);
    case Kind::Qcop: return qcop(command);
    case Kind::WaitFile: return waitFile(command);
    case Kind::ExpectFile: return expectFile(command);
    case Kind::Screenshot: return screenshot(command);
    case Kind::ExpectScreenshot: return expectScreenshot(command);
    case Kind::Wallpaper: return wallpaper(command);
    case Kind::Lcd: return lcd(command);
    case Kind::Key: return key(command);
    case Kind::Settings: return settings(command);
    case Kind::Suspend: return suspend(command);
    case Kind::Resume: return resume(command);
    case Kind::Focus: return focus(command);
    case Kind::EditMode: return editMode(command);
    case Kind::Move: return move(command);
    case Kind::Language: return language(command);
    case Kind::ExpectMessage: return expectMessage(command);
    case Kind::ExpectNoMessage: return expectNoMessage(command);
    case Kind::ExpectPlugin: return expectPlugin(command);
    case Kind::Reload: return reload(command);
    case Kind::Quit: return quit(command);
    }
    return failed("unknown command");
}

CommandResult ScriptCommands::advance(const Command& command)
{
    QEventLoop* loop = QEventLoop::instance();
    // A window's real clock jumps as its next-timer key makes it, and runs on from there.
    const bool real = loop->clockMode() == QEventLoop::Real;
    // The clock is advanced in virtual mode and real mode is restored straight afterwards; a clock
    // that was already virtual is left in its mode.
    if (real)
        loop->setClockMode(QEventLoop::Virtual);
    int fired = loop->advanceClock(command.durationMs);
    if (real)
        loop->setClockMode(QEventLoop::Real);
    // This comes after the mode is restored, so whatever reacts to the moved clock already finds
    // the loop in its usual mode.
    PluginShell::clockMoved();
    say("advance %s: %d timer event%s fired, clock %s", command.words[1].c_str(), fired, fired == 1 ? "" : "s",
        clockText(loop->now()).c_str());
    return ok();
}

CommandResult ScriptCommands::qcop(const Command& command)
{
    if (!QCopChannel::send(command.channel.c_str(), command.message.c_str(), command.data))
        return failed("qcop: the message to " + command.channel + " was refused");
    say("qcop %s %s %s: sent", command.channel.c_str(), command.message.c_str(), hexOf(command.data).c_str());
    return ok();
}

// Both ways of running out of time leave the switch and share one failure text; an interrupt
// counts as success here, so it is not reported as a missing file.
CommandResult ScriptCommands::waitFile(const Command& command)
{
    const WaitFileResult result = waitForFinishedFile(command.path, command.durationMs);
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
    const char* what = result.outcome == WaitFileResult::Outcome::DidNotAppear ? " did not appear" : " was still growing";
    return failed("wait-file: " + command.path + what + " within " + std::to_string(command.durationMs) + " ms");
}

CommandResult ScriptCommands::expectFile(const Command& command)
{
    const std::string& path = command.path;
    const std::string& expected = command.text;
    std::string content;
    std::string error;
    if (!readRegularFile(path, kMaxExpectedFileBytes, &content, &error))
        return failed("expect-file: " + error);
    // With contains set, the text may stand anywhere in the content, across line ends too;
    // otherwise it must equal the whole first line.
    if (command.contains) {
        if (content.find(expected) == std::string::npos)
            return failed("expect-file: " + path + " does not contain \"" + expected + "\"");
        say("expect-file %s --contains \"%s\": ok", path.c_str(), expected.c_str());
        return ok();
    }
    // Without a newline, find() gives npos and substr() takes the entire content, so a one-line
    // file needs no line end. An empty file has an empty first line, and a "\r" before the newline
    // stays part of the line.
    std::string first = content.substr(0, content.find('\n'));
    if (first != expected)
        return failed("expect-file: the first line of " + path + " is \"" + first + "\", not \"" + expected + "\"");
    say("expect-file %s \"%s\": ok", path.c_str(), expected.c_str());
    return ok();
}

CommandResult ScriptCommands::screenshot(const Command& command)
{
    std::string error;
    // The picture comes from framebuffer() and not panel(), so the display's depth shows in it but
    // a dimmed or dark backlight does not.
    if (!Screenshots::savePng(PhoneScreen::framebuffer(), command.path, &error))
        return failed("screenshot: " + error);
    say("screenshot %s: %dx%d", command.path.c_str(), PhoneScreen::width(), PhoneScreen::height());
    return ok();
}

// Checks in stages: the reference must be a regular file, load as PNG, have the screen's size and
// match within the tolerance. Each failing stage tries to save the screen beside the reference as
// the "actual" picture, and a failed save is added to the message rather than hiding the first
// reason. A match writes no file.
CommandResult ScriptCommands::expectScreenshot(const Command& command)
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
        // lstat() does not follow links, so a dangling symbolic link is not called missing and
        // gets the text from checkRegularFile() instead. errno is read at once, before the saving
        // below can change it.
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
    if (!expected.load(QString::fromLocal8Bit(reference.c_str()), "PNG")) {
        const std::string saved =
            Screenshots::savePng(actual, actualPath, &error) ? "; the screen is in " + actualPath : "; " + error;
        return failed("expect-screenshot: cannot read the reference " + reference + " as a PNG picture" + saved);
    }
    Screenshots::Comparison result = Screenshots::compare(actual, expected, tolerance);
    // sameSize has to be tested as well, since compare() reports 0 differing pixels for pictures
    // of different sizes.
    if (result.sameSize && result.differing == 0) {
        say("expect-screenshot %s: ok (largest difference %d, tolerance %d)", reference.c_str(), result.largestDifference,
            tolerance);
        return ok();
    }
    if (!Screenshots::savePng(actual, actualPath, &error))
        return failed("expect-screenshot: " + reference + " differs, and " + error);
    auto size = [](const QPixmap& picture) {
        return std::to_string(picture.width()) + "x" + std::to_string(picture.height());
    };
    // This has to return before the difference is saved: for unequal sizes compare() leaves that
    // picture null, and savePng() refuses a null picture.
    if (!result.sameSize)
        return failed("expect-screenshot: the screen is " + size(actual) + ", the reference " + reference + " "
                      + size(expected) + "; the screen is in " + actualPath);
    const std::string differencePath = Screenshots::besideReference(reference, "diff");
    if (!Screenshots::savePng(result.difference, differencePath, &error))
        return failed("expect-screenshot: " + reference + " differs (the screen is in " + actualPath + "), and " + error);
    char first[128];
    // The eight hex digits are alpha, red, green and blue, so opaque red reads #ffff0000.
    snprintf(first, sizeof first, "the first at %d,%d is #%08x, not #%08x", result.firstX, result.firstY,
             unsigned(result.actualPixel), unsigned(result.expectedPixel));
    const std::string count = std::to_string(result.differing) + (result.differing == 1 ? " pixel differs" : " pixels differ");
    return failed("expect-screenshot: " + count + " from " + reference + " by more than " + std::to_string(tolerance) + " ("
                  + first + "); wrote " + actualPath + " and " + differencePath);
}

CommandResult ScriptCommands::suspend(const Command&)
{
    // suspend and resume must alternate; a repeated one fails and leaves the state as it was.
    if (m_home.isInBackground())
        return failed("suspend: another application is already in front (resume first)");
    // The line is written before the state changes, so it stands ahead of anything the change
    // itself reports.
    say("suspend: another application in front");
    m_home.setInBackground(true);
    return ok();
}

CommandResult ScriptCommands::resume(const Command&)
{
    if (!m_home.isInBackground())
        return failed("resume: no application is in front of the idle screen (suspend first)");
    // Resuming only takes the other application away; a settings screen that is open stays open,
    // and the line says so.
    say("resume: the idle screen in front%s", m_home.isSettingsOpen() ? ", still under the settings screen" : "");
    m_home.setInBackground(false);
    return ok();
}

CommandResult ScriptCommands::focus(const Command& command)
{
    // The line appears even when the command then fails, because it is written before the plug-in
    // is asked.
    say("focus %s", command.words[1].c_str());
    if (!m_home.setPluginFocused(command.on))
        return failed("focus: no plug-in object is live");
    return ok();
}

CommandResult ScriptCommands::editMode(const Command& command)
{
    say("edit-mode %s", command.words[1].c_str());
    m_home.setEditMode(command.on);
    return ok();
}

CommandResult ScriptCommands::move(const Command& command)
{
    say("move %d %d", command.x, command.y);
    std::string error;
    if (!m_home.movePlugin(QPoint(command.x, command.y), &error))
        return failed("move: " + error);
    return ok();
}

CommandResult ScriptCommands::language(const Command& command)
{
    std::string error;
    // The change is made with command.path, while the report repeats the word as the script wrote
    // it.
    if (!m_home.changeLanguage(command.path, &error))
        return failed("language: " + error);
    say("language %s: set", command.words[1].c_str());
    return ok();
}

CommandResult ScriptCommands::wallpaper(const Command& command)
{
    QPixmap picture;
    std::string error;
    // The error is passed on without a prefix because loadWallpaper() already starts its texts
    // with "wallpaper". The picture is made to the screen's size, as setWallpaper() requires.
    if (!loadWallpaper(command.path, PhoneScreen::width(), PhoneScreen::height(), &picture, &error))
        return failed(error);
    // The new picture is in place before the message goes out, so a listener that reads the
    // wallpaper in answer gets the new one.
    PhoneScreen::setWallpaper(picture);
    say("wallpaper %s: set", command.path.c_str());
    // The system tells every listener that the wallpaper changed.
    QCopChannel::send(HomeScreen::kSystemChannel, "showWallPaper");
    return ok();
}

CommandResult ScriptCommands::lcd(const Command& command)
{
    // A dark display is the user's switch, not a message: it is switched here, and lit again
    // here too, so that it comes on even where nobody serves "EZX/System".
    if (command.off || (command.on && PhoneScreen::backlight() == PhoneScreen::Backlight::Off)) {
        Backlight::switchDisplay(command.on);
        return ok();
    }
    // What is left is "on" for a display that is lit or dimmed, and dimming, which is sent as a
    // message whatever the backlight's state. The result of the send is not checked, so the
    // command succeeds even when the message is refused.
    const char* message = command.on ? "LCDOn" : "DPL_BKLGT_DIMMED";
    QCopChannel::send(HomeScreen::kSystemChannel, message);
    say("lcd %s: sent %s", command.words[1].c_str(), message);
    return ok();
}

CommandResult ScriptCommands::key(const Command& command)
{
    // command.key is dereferenced without a test, so a Key command must come with its key set.
    say("key %s", command.key->name);
    m_home.pressKey(*command.key);
    return ok();
}

CommandResult ScriptCommands::settings(const Command&)
{
    if (m_home.isSettingsOpen())
        return failed("settings: the settings screen is already open");
    m_home.openSettings();
    return ok();
}

// Looks for the oldest match among the messages not yet consumed. Without withData a message
// matches whatever its payload; with it, the payload must be equal too, even when it is empty.
CommandResult ScriptCommands::expectMessage(const Command& command)
{
    const std::string& channel = command.channel;
    const std::string& msg = command.message;
    const std::string hex = command.withData ? hexOf(command.data) : std::string();
    for (size_t i = 0; i < m_messages.size(); ++i) {
        const Message& m = m_messages[i];
        if (m.channel == channel && m.msg == msg && (!command.withData || m.hex == hex)) {
            // The report comes before the erase because m refers to an element that the erase
            // removes.
            say("expect-message %s %s: ok (%s)", channel.c_str(), msg.c_str(), m.hex.c_str());
            // Everything up to and including the match goes, so checks follow the order of
            // arrival: with A, B and C received, expecting B leaves only C, and a later check for
            // A fails. A failed check erases nothing.
            m_messages.erase(m_messages.begin(), m_messages.begin() + long(i) + 1);
            return ok();
        }
    }
    std::string seen;
    for (const Message& m : m_messages)
        seen += (seen.empty() ? "" : "; ") + m.channel + " " + m.msg + " " + m.hex;
    return failed("expect-message: no " + channel + " " + msg + (command.withData ? " " + hex : "")
                  + " since the last check (received: " + (seen.empty() ? "nothing" : seen) + ")");
}

CommandResult ScriptCommands::expectNoMessage(const Command& command)
{
    // Two words, the command and a channel, forbid every message on that channel; a third word
    // narrows the check to one message name.
    const bool anyMessage = command.words.size() < 3;
    // Only messages that no expect-message has consumed are examined, and this check leaves them
    // in place. It judges what has arrived so far and does not wait.
    for (const Message& m : m_messages) {
        if (m.channel == command.channel && (anyMessage || m.msg == command.message))
            return failed("expect-no-message: received " + m.channel + " " + m.msg + " " + m.hex);
    }
    say("expect-no-message %s%s%s: ok", command.channel.c_str(), anyMessage ? "" : " ",
        anyMessage ? "" : command.message.c_str());
    return ok();
}

CommandResult ScriptCommands::expectPlugin(const Command& command)
{
    // command.on is the state expected, so the same test serves both "live" and "not live"; the
    // failure names the actual state.
    if (m_home.isPluginLive() != command.on)
        return failed(std::string("expect-plugin: a plug-in object is ") + (m_home.isPluginLive() ? "live" : "not live"));
    say("expect-plugin %s: ok", command.words[1].c_str());
    return ok();
}

CommandResult ScriptCommands::reload(const Command&)
{
    // Written first, so that the line precedes whatever is reported while the plug-in is reloaded.
    say("reload");
    std::string error;
    if (!m_home.reloadPlugin(&error))
        return failed("reload: " + error);
    return ok();
}

CommandResult ScriptCommands::quit(const Command&)
{
    say("quit");
    // Calling an empty std::function would throw, so without a handler the command just reports
    // and succeeds.
    if (m_quit)
        m_quit();
    return ok();
}
