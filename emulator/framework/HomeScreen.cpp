/*
 * Plays the idle screen around one plug-in object: it creates, activates, suspends and destroys
 * that object, passes it keys, focus, edit mode and language changes, and opens its settings.
 * Calls into the library's code go through PluginCalls::run(), and a false answer is treated as a
 * crash, after which the object is not touched again. Messages from the channels arrive in
 * received(), and those on the framework channel end in activatePlugin() or deactivatePlugin().
 * Focus and suspension belong to one plug-in object and start afresh with the next; edit mode,
 * background and open settings belong to the screen and outlast it.
 */
#include "framework/HomeScreen.h"

#include "system/Transcript.h"
#include "system/InputFile.h"
#include "system/PluginName.h"
#include "framework/EmulatorHost.h"
#include "framework/ListeningChannel.h"
#include "screen/PhoneKeys.h"
#include "framework/PluginCalls.h"
#include "framework/PluginLibrary.h"
#include "messages/QCopArguments.h"

#include <HSPlugin.h>
#include <HSPluginSettingInfo.h>

#include <qapplication.h>
#include <qdatastream.h>
#include <qeventloop.h>
#include <qiodevice.h>
#include <qwidget.h>

#include <vector>

const char* const HomeScreen::kFrameworkChannel = "EZX/HSFRAMEWORK";
const char* const HomeScreen::kLauncherChannel = "/AM/Launcher";
const char* const HomeScreen::kSystemChannel = "EZX/System";

namespace {

// A null name reads as a null name, without quotation marks, so a log line tells it from an empty
// one, which reads "".
std::string quoted(const QString& text)
{
    return text.isNull() ? std::string("a null name") : "\"" + std::string(text.utf8().data() ? text.utf8().data() : "") + "\"";
}

// Gives the two corners, not a size, and QRect's right and bottom are inclusive: 200x100 at 10,20
// reads "10,20 209,119".
std::string rectText(const QRect& r)
{
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.right()) + ","
        + std::to_string(r.bottom());
}

} // namespace

// Accepts exactly one serialized QString. On false, `*name` may already have been written, so
// callers use it only after true.
bool parseNamePayload(const QByteArray& data, QString* name, std::string* problem)
{
    // The stream reads through its own buffer on the array; a copy keeps `data` untouched.
    QByteArray bytes = data;
    QDataStream stream(bytes, IO_ReadOnly);
    stream >> *name;
    if (stream.hasError()) {
        *problem = "payload of " + std::to_string(data.size()) + " bytes is not a QDataStream QString";
        return false;
    }
    // Two QStrings in a row, for example, read well up to here, but are another argument list than
    // the one expected.
    if (!stream.atEnd()) {
        *problem = "payload has bytes after its QString";
        return false;
    }
    return true;
}

// A given name wins, and the library is asked only when it is empty. Both go through the same
// isPluginName() check, and `*name` is written only on success.
bool pluginNameOf(PluginLibrary& library, const std::string& given, std::string* name, std::string* error)
{
    std::string candidate = given;
    const char* origin = "--name";
    if (candidate.empty()) {
        HSPluginSettingInfo* info = nullptr;
        QString answer;
        PluginCalls::run("getSettingInfo", [&] { info = library.getSettingInfo(); });
        if (!info) {
            *error = library.path() + ": getSettingInfo returned no object, so the plug-in has no name (give one with --name)";
            return false;
        }
        PluginCalls::run("settingName", [&] { answer = info->settingName(); });
        PluginCalls::run("deleteSettingInfo", [&] { delete info; });
        // A std::string cannot be built from a null pointer, so a null answer becomes empty text
        // and is left to the check below.
        candidate = answer.isNull() ? std::string() : std::string(answer.utf8().data());
        origin = "the plug-in's settingName()";
    }
    if (!isPluginName(candidate)) {
        *error = std::string(origin) + " gives \"" + candidate + "\", which cannot name the plug-in's files ("
            + kPluginNameRule + ")";
        return false;
    }
    *name = candidate;
    return true;
}

HomeScreen::HomeScreen(PluginLibrary& library, const std::string& pluginName)
    : m_library(library)
    , m_pluginName(pluginName)
{
    // On a crash the listener clears m_plugin and lets go of m_host, which is why the methods
    // below can simply return when run() answers false.
    PluginCalls::setCrashListener([this] { abandonPlugin(); });
}

HomeScreen::~HomeScreen()
{
    // The object is destroyed through m_library, a reference, so the library must outlive this
    // screen.
    deactivatePlugin();
}

void HomeScreen::registerChannels(bool launcherChannel, bool systemChannel)
{
    // One handler serves every channel. The framework channel is always registered; what comes
    // over the two optional ones is only logged and shown to the observer.
    auto handler = [this](const QCString& channel, const QCString& msg, const QByteArray& data) {
        received(channel, msg, data);
    };
    if (launcherChannel)
        m_channels.emplace_back(new ListeningChannel(kLauncherChannel, handler));
    if (systemChannel)
        m_channels.emplace_back(new ListeningChannel(kSystemChannel, handler));
    m_channels.emplace_back(new ListeningChannel(kFrameworkChannel, handler));
}

// The plug-in's own isActivated() decides whether it starts. Where it answers false, the reason is
// kept for noPluginReason().
bool HomeScreen::start()
{
    if (!m_library.isLoaded()) {
        warn("plug-in: no library is loaded (%s did not load), not started", m_library.path().c_str());
        return false;
    }
    bool activated = false;
    if (!PluginCalls::run("isActivated", [&] { activated = m_library.isActivated(); }))
        return false;
    if (!activated) {
        say("plug-in: not activated, not started");
        m_noPluginReason = "isActivated() answered false (Activated in the configuration), not started";
        return false;
    }
    return activatePlugin();
}

// At most one object is live at a time: a second request is refused, not taken as a restart. False
// after the object was created means that it crashed in one of the calls that follow.
bool HomeScreen::activatePlugin()
{
    if (m_plugin) {
        warn("activePlugIn(): a plug-in object is still live; left as it is");
        return false;
    }
    if (!m_library.isLoaded()) {
        warn("activePlugIn(): no library is loaded (%s did not load)", m_library.path().c_str());
        return false;
    }
    std::unique_ptr<EmulatorHost> host(new EmulatorHost);
    HSPlugin* plugin = nullptr;
    if (!PluginCalls::run("createInstance", [&] { plugin = m_library.createInstance(host.get()); })) {
        // m_host does not hold this host yet, so abandonPlugin() cannot let go of it. Deleting it
        // here would also delete any child widget the crashed createInstance() left, and that runs
        // library code.
        host.release();
        return false;
    }
    if (!plugin) {
        warn("%s: createInstance returned no plug-in", m_library.path().c_str());
        m_noPluginReason = "createInstance returned no plug-in";
        return false;
    }
    // The object and its host are stored before activate() is called, so that a crash in there
    // finds both in abandonPlugin().
    m_plugin = plugin;
    ++m_activations;
    m_host = std::move(host);
    m_focused = false;
    m_pluginSuspended = false;
    if (!PluginCalls::run("activate", [&] { m_plugin->activate(); }))
        return false;
    say("plug-in: created and activated, rectangle %s", rectText(m_host->pluginRect()).c_str());
    // What a framework asks of a plug-in to lay out the idle screen.
    QString name;
    QRect rect;
    QSize size;
    if (!PluginCalls::run("pluginName", [&] { name = m_plugin->pluginName(); })
        || !PluginCalls::run("pluginRect", [&] { rect = m_plugin->pluginRect(); })
        || !PluginCalls::run("pluginSize", [&] { size = m_plugin->pluginSize(); }))
        return false;
    say("plug-in: pluginName() %s, pluginRect() %s, pluginSize() %dx%d", quoted(name).c_str(), rectText(rect).c_str(),
        size.width(), size.height());
    // Edit mode may have been switched on while no object was live, or for an earlier one, so a
    // new object is told of it here.
    if (m_editMode) {
        say("plug-in: setEditMode(true), the idle screen is in edit mode");
        if (!PluginCalls::run("setEditMode", [&] { m_plugin->setEditMode(true); }))
            return false;
    }
    // A new object counts as running. If the screen is covered at this moment it is suspended at
    // once; otherwise this does nothing and the reason goes unused.
    updateSuspension(m_settingsOpen ? "the settings screen covers the idle screen" : "another application is in front");
    return true;
}

// False means only that there was nothing to destroy. A crash in destroyInstance() still gives
// true, since the object is gone either way.
bool HomeScreen::deactivatePlugin()
{
    if (!m_plugin)
        return false;
    HSPlugin* plugin = m_plugin;
    // Cleared before the call, so that whatever runs during destroyInstance() finds no live object
    // and cannot destroy it a second time.
    m_plugin = nullptr;
    m_focused = false;
    m_pluginSuspended = false;
    if (!PluginCalls::run("destroyInstance", [&] { m_library.destroyInstance(plugin); }))
        return true;
    m_host.reset();
    say("plug-in: destroyed");
    m_noPluginReason = "destroyed (deactivePlugIn() or a reload); activePlugIn() starts it again";
    return true;
}

void HomeScreen::abandonPlugin()
{
    // The crashed objects are not deleted: their destructors are the library's code. The
    // host widget goes out of sight; the plug-in's view is its child, so it stays too.
    m_plugin = nullptr;
    m_focused = false;
    m_pluginSuspended = false;
    if (m_host) {
        if (QWidget* widget = m_host->hostWidget())
            widget->hide();
        // release() gives up the pointer without deleting, so the hidden widget and its children
        // stay allocated.
        m_host.release();
    }
}

// Empty while an object is live. A library that is not loaded comes before the stored reason,
// which may date from an earlier object.
std::string HomeScreen::noPluginReason() const
{
    if (m_plugin)
        return {};
    if (!m_library.isLoaded())
        return m_library.path() + " did not load: " + m_library.errorString();
    return m_noPluginReason;
}

// True says that the library loaded, not that the plug-in runs: start() may still find it not
// activated. After a failed load the screen stays without a plug-in, and a later reload can try
// again.
bool HomeScreen::reloadPlugin(std::string* error)
{
    if (m_settingsOpen) {
        *error = "the settings screen is open (its code is the library's); close it first";
        return false;
    }
    // Level 1 is the application's own loop. At 2 or more, a nested loop has callers on the stack
    // that would return into unloaded code.
    if (QEventLoop::instance()->loopLevel() > 1) {
        *error = "a modal screen is open (its code may be the library's); close it first";
        return false;
    }
    deactivatePlugin();
    // Deferred deletions of the plug-in's objects run their destructors: before the code goes.
    QEventLoop::sendPostedEvents();
    m_library.unload();
    say("plug-in: library unloaded, loading %s", m_library.path().c_str());
    if (!m_library.load(m_library.path())) {
        *error = m_library.errorString() + "; no plug-in until a build loads";
        return false;
    }
    say("plug-in: library loaded");
    start();
    return true;
}

// False means only that the settings are already open. Failures are reported here and still give
// true, as does a normal close.
bool HomeScreen::openSettings()
{
    if (m_settingsOpen)
        return false;
    if (!m_library.isLoaded()) {
        warn("settings: no library is loaded (%s did not load)", m_library.path().c_str());
        return true;
    }
    HSPluginSettingInfo* info = nullptr;
    if (!PluginCalls::run("getSettingInfo", [&] { info = m_library.getSettingInfo(); }))
        return true;
    if (!info) {
        warn("%s: getSettingInfo returned no object", m_library.path().c_str());
        return true;
    }
    QString title;
    if (!PluginCalls::run("settingName", [&] { title = info->settingName(); }))
        return true;
    // Set before the call, because events may be handled while the screen is open: a second
    // openSettings() then returns false and reloadPlugin() refuses.
    m_settingsOpen = true;
    say("settings: opening \"%s\"", title.utf8().data());
    updateSuspension("the settings screen covers the idle screen");
    const bool closed = PluginCalls::run("openSettings", [&] { info->openSettings(); });
    m_settingsOpen = false;
    // After a crash `info` is not deleted, since its destructor is library code, and no resume
    // follows.
    if (!closed) {
        say("settings: gone with the crashed plug-in");
        return true;
    }
    PluginCalls::run("deleteSettingInfo", [&] { delete info; });
    say("settings: closed");
    updateSuspension("the settings screen closed");
    return true;
}

// Calls the plug-in only when its state differs from isCovered(), so it may be called after any
// change. If one cover goes while another stays, nothing is sent.
void HomeScreen::updateSuspension(const char* reason)
{
    if (!m_plugin || m_pluginSuspended == isCovered())
        return;
    // Recorded before the call, so that a nested updateSuspension() does not send the same call
    // again.
    m_pluginSuspended = isCovered();
    say("plug-in: %s, %s", m_pluginSuspended ? "suspend()" : "resume()", reason);
    HSPlugin* plugin = m_plugin;
    if (m_pluginSuspended)
        PluginCalls::run("suspend", [&] { plugin->suspend(); });
    else
        PluginCalls::run("resume", [&] { plugin->resume(); });
}

void HomeScreen::setInBackground(bool background)
{
    // Kept even when no object is live, for the next activatePlugin() to take into account.
    m_inBackground = background;
    updateSuspension(background ? "another application is in front" : "the idle screen is in front again");
}

// False means that no object is live. Setting the focus it already has succeeds without a call, so
// the plug-in hears of changes only.
bool HomeScreen::setPluginFocused(bool focused)
{
    if (!m_plugin)
        return false;
    if (m_focused == focused)
        return true;
    m_focused = focused;
    say("plug-in: setFocused(%s)", focused ? "true" : "false");
    HSPlugin* plugin = m_plugin;
    PluginCalls::run("setFocused", [&] { plugin->setFocused(focused); });
    return true;
}

void HomeScreen::setEditMode(bool editing)
{
    if (m_editMode == editing)
        return;
    // Remembered without a live object too; activatePlugin() hands it on later.
    m_editMode = editing;
    if (!m_plugin)
        return;
    say("plug-in: setEditMode(%s)", editing ? "true" : "false");
    HSPlugin* plugin = m_plugin;
    PluginCalls::run("setEditMode", [&] { plugin->setEditMode(editing); });
}

bool HomeScreen::movePlugin(const QPoint& topLeft, std::string* error)
{
    if (!m_plugin) {
        *error = "no plug-in object is live";
        return false;
    }
    if (!m_editMode) {
        *error = "the idle screen is not in edit mode (edit-mode on first)";
        return false;
    }
    HSPlugin* plugin = m_plugin;
    QRect rect;
    // The rectangle is read back from the plug-in, so that the log shows where it says it is and
    // not merely what was asked.
    if (!PluginCalls::run("moveTo", [&] { plugin->moveTo(topLeft); })
        || !PluginCalls::run("pluginRect", [&] { rect = plugin->pluginRect(); })) {
        *error = "the plug-in crashed";
        return false;
    }
    say("plug-in: moveTo(%d,%d), pluginRect() now %s", topLeft.x(), topLeft.y(), rectText(rect).c_str());
    return true;
}

// An empty `file` returns to the built-in texts. When a file is refused or does not load, the
// plug-in is not told of any change.
bool HomeScreen::changeLanguage(const std::string& file, std::string* error)
{
    if (file.empty()) {
        QApplication::clearLanguage();
    } else {
        std::string unusable;
        if (!checkRegularFile(file, InputFile::kNoLimit, &unusable)) {
            *error = "language file " + unusable;
            return false;
        }
        QString problem;
        if (!QApplication::loadLanguageFile(QString::fromLocal8Bit(file.c_str()), &problem)) {
            *error = "language file " + (problem.isEmpty() ? file + " does not load" : std::string(problem.utf8().data()));
            return false;
        }
    }
    // The application's texts are changed first, so that the plug-in finds the new ones when it
    // looks them up in languageChanged().
    if (m_plugin) {
        say("plug-in: languageChanged(), %s", file.empty() ? "the built-in texts" : file.c_str());
        HSPlugin* plugin = m_plugin;
        PluginCalls::run("languageChanged", [&] { plugin->languageChanged(); });
    }
    return true;
}

// The plug-in's keyPressed() and keyReleased() enclose the Qt press and release. The result is
// whether a widget took the press; it stays false when the key opened the settings instead.
bool HomeScreen::pressKey(const PhoneKey& key)
{
    // The idle screen forwards the key while it is in front and the plug-in has its focus.
    const bool forward = m_plugin && m_focused && !isCovered();
    if (forward) {
        say("plug-in: keyPressed(%d), key %s", key.code, key.name);
        HSPlugin* plugin = m_plugin;
        PluginCalls::run("keyPressed", [&] { plugin->keyPressed(key.code); });
    }
    // A key without a character sends a null text, not a string holding a zero character.
    QString text = key.ascii ? QString(QChar(key.ascii)) : QString::null;
    bool taken = QApplication::sendKeyEvent(QEvent::KeyPress, key.code, key.ascii, 0, text);
    QApplication::sendKeyEvent(QEvent::KeyRelease, key.code, key.ascii, 0, text);
    // The press may have taken the plug-in out (a handler that sent deactivePlugIn() and had
    // it delivered), or given the focus elsewhere.
    if (forward && m_plugin && m_focused) {
        say("plug-in: keyReleased(%d), key %s", key.code, key.name);
        HSPlugin* plugin = m_plugin;
        PluginCalls::run("keyReleased", [&] { plugin->keyReleased(key.code); });
    }
    // A menu key that no widget took opens the settings, unless the press itself has already led
    // to them.
    if (!taken && isMenuKey(key) && !m_settingsOpen)
        openSettings();
    return taken;
}

void HomeScreen::received(const QCString& channel, const QCString& msg, const QByteArray& data)
{
    say("message %s %s %s", channel.data() ? channel.data() : "", msg.data() ? msg.data() : "", hexOf(data).c_str());
    // The observer comes before the framework's own handling, so it sees a message ahead of its
    // effects.
    if (m_observer)
        m_observer(channel, msg, data);
    if (channel == kFrameworkChannel)
        frameworkMessage(msg, data);
}

// A message must pass three checks before it acts: its exact signature, a payload of one QString,
// and this plug-in's name. Each failure is logged and changes nothing.
void HomeScreen::frameworkMessage(const QCString& msg, const QByteArray& data)
{
    const bool deactivate = msg == "deactivePlugIn()";
    const bool activate = msg == "activePlugIn()";
    if (!deactivate && !activate) {
        // The sender cannot tell that a message reached the channel and was still not heard:
        // a typed form such as 'activePlugIn(QString)' is another message.
        say("qcop: nobody listens for %s on %s (the framework takes \"activePlugIn()\" and \"deactivePlugIn()\", each "
            "with the plug-in's name as a QString)", msg.data() ? msg.data() : "", kFrameworkChannel);
        return;
    }
    const char* what = msg.data();
    QString name;
    std::string problem;
    if (!parseNamePayload(data, &name, &problem)) {
        warn("%s ignored: %s", what, problem.c_str());
        return;
    }
    if (name != QString::fromUtf8(m_pluginName.c_str())) {
        warn("%s ignored: it names %s, not \"%s\"", what, quoted(name).c_str(), m_pluginName.c_str());
        return;
    }
    if (deactivate) {
        if (!deactivatePlugin())
            warn("deactivePlugIn(): no plug-in object is live");
    } else {
        // Goes past start(), so isActivated() is not asked: the message starts a plug-in that its
        // configuration keeps from starting by itself.
        activatePlugin();
    }
}
