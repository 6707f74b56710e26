/*
 * Plays the phone's home screen around one plug-in: creates and destroys it through the plug-in
 * library, sends it keys, opens its settings and answers channel messages. Messages arrive in
 * received(), which logs them, hands them to the observer and lets only the framework channel
 * reach activatePlugin() or deactivatePlugin(). m_plugin is non-null while an object is live, and
 * m_host keeps the host it was created with. The library is held by reference and must outlive
 * this object, whose destructor still calls it.
 */
#include "HomeScreen.h"

#include "Console.h"
#include "EmulatorHost.h"
#include "ListeningChannel.h"
#include "PhoneKeys.h"
#include "PluginLibrary.h"

#include <HSPlugin.h>
#include <HSPluginSettingInfo.h>

#include <qapplication.h>
#include <qdatastream.h>
#include <qiodevice.h>

#include <vector>

const char* const HomeScreen::kFrameworkChannel = "EZX/HSFRAMEWORK";
const char* const HomeScreen::kLauncherChannel = "/AM/Launcher";
const char* const HomeScreen::kSystemChannel = "EZX/System";
const char* const HomeScreen::kPluginName = "Nubesko";

namespace {

std::string quoted(const QString& text)
{
    return text.isNull() ? std::string("a null name") : "\"" + std::string(text.utf8().data() ? text.utf8().data() : "") + "\"";
}

std::string rectText(const QRect& r)
{
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.right()) + ","
        + std::to_string(r.bottom());
}

} // namespace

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
    // A longer payload is refused even when it starts with a valid string, so *name may already be
    // filled when this returns false.
    if (!stream.atEnd()) {
        *problem = "payload has bytes after its QString";
        return false;
    }
    return true;
}

std::string hexOf(const QByteArray& data)
{
    if (data.size() == 0)
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(data.size() * 2);
    for (uint i = 0; i < data.size(); ++i) {
        // Where char is signed, 0xe9 would be negative and index before the table; as unsigned it
        // gives 14 and 9, so "e9".
        unsigned char byte = static_cast<unsigned char>(data.at(i));
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

HomeScreen::HomeScreen(PluginLibrary& library)
    : m_library(library)
{
}

HomeScreen::~HomeScreen()
{
    deactivatePlugin();
}

void HomeScreen::registerChannels(bool launcherChannel, bool systemChannel)
{
    auto handler = [this](const QCString& channel, const QCString& msg, const QByteArray& data) {
        received(channel, msg, data);
    };
    if (launcherChannel)
        m_channels.emplace_back(new ListeningChannel(kLauncherChannel, handler));
    if (systemChannel)
        m_channels.emplace_back(new ListeningChannel(kSystemChannel, handler));
    m_channels.emplace_back(new ListeningChannel(kFrameworkChannel, handler));
}

bool HomeScreen::start()
{
    if (!m_library.isActivated()) {
        say("plug-in: not activated, not started");
        return false;
    }
    return activatePlugin();
}

bool HomeScreen::activatePlugin()
{
    if (m_plugin) {
        warn("activePlugIn(): a plug-in object is still live; left as it is");
        return false;
    }
    std::unique_ptr<EmulatorHost> host(new EmulatorHost);
    // The host must exist first because createInstance() takes it; if no plug-in comes back, the
    // unique_ptr removes the host again.
    HSPlugin* plugin = m_library.createInstance(host.get());
    if (!plugin) {
        warn("%s: createInstance returned no plug-in", m_library.path().c_str());
        return false;
    }
    // Both members are set before activate(), so a message or call that arrives from inside it
    // finds the plug-in live.
    m_plugin = plugin;
    m_host = std::move(host);
    m_plugin->activate();
    say("plug-in: created and activated, rectangle %s", rectText(m_host->pluginRect()).c_str());
    return true;
}

bool HomeScreen::deactivatePlugin()
{
    if (!m_plugin)
        return false;
    HSPlugin* plugin = m_plugin;
    // Cleared before the destruction, so a nested deactivation finds nothing to destroy twice. The
    // host goes last because the plug-in was created with it.
    m_plugin = nullptr;
    m_library.destroyInstance(plugin);
    m_host.reset();
    say("plug-in: destroyed");
    return true;
}

bool HomeScreen::openSettings()
{
    // The settings screen may run a nested event loop, and the flag keeps a second request from
    // opening another. False means just that; a missing info object is warned about and still
    // gives true.
    if (m_settingsOpen)
        return false;
    HSPluginSettingInfo* info = m_library.getSettingInfo();
    if (!info) {
        warn("%s: getSettingInfo returned no object", m_library.path().c_str());
        return true;
    }
    m_settingsOpen = true;
    say("settings: opening \"%s\"", info->settingName().utf8().data());
    info->openSettings();
    m_settingsOpen = false;
    delete info;
    say("settings: closed");
    return true;
}

bool HomeScreen::pressKey(const PhoneKey& key)
{
    QString text = key.ascii ? QString(QChar(key.ascii)) : QString::null;
    bool taken = QApplication::sendKeyEvent(QEvent::KeyPress, key.code, key.ascii, 0, text);
    QApplication::sendKeyEvent(QEvent::KeyRelease, key.code, key.ascii, 0, text);
    // The menu key opens the settings only when the press was not taken, and after its release is
    // delivered, so that release cannot land in the settings screen. The result is still false
    // then.
    if (!taken && isMenuKey(key) && !m_settingsOpen)
        openSettings();
    return taken;
}

void HomeScreen::received(const QCString& channel, const QCString& msg, const QByteArray& data)
{
    say("message %s %s %s", channel.data() ? channel.data() : "", msg.data() ? msg.data() : "", hexOf(data).c_str());
    if (m_observer)
        m_observer(channel, msg, data);
    if (channel == kFrameworkChannel)
        frameworkMessage(msg, data);
}

void HomeScreen::frameworkMessage(const QCString& msg, const QByteArray& data)
{
    // The spellings are compared literally, and other framework messages are dropped without a
    // warning.
    const bool deactivate = msg == "deactivePlugIn()";
    const bool activate = msg == "activePlugIn()";
    if (!deactivate && !activate)
        return;
    const char* what = msg.data();
    QString name;
    std::string problem;
    if (!parseNamePayload(data, &name, &problem)) {
        warn("%s ignored: %s", what, problem.c_str());
        return;
    }
    if (name != QString(kPluginName)) {
        warn("%s ignored: it names %s, not \"%s\"", what, quoted(name).c_str(), kPluginName);
        return;
    }
    if (deactivate) {
        if (!deactivatePlugin())
            warn("deactivePlugIn(): no plug-in object is live");
    } else {
        activatePlugin();
    }
}
