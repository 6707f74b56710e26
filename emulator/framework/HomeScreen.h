#ifndef NUBESKO_EMU_HOMESCREEN_H
#define NUBESKO_EMU_HOMESCREEN_H

#include <qcstring.h>
#include <qpoint.h>
#include <qstring.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class EmulatorHost;
class HSPlugin;
class ListeningChannel;
class PluginLibrary;
struct PhoneKey;

// The home-screen framework's part, played for one plug-in library.
//
// It registers the system channels, starts the plug-in if the library says it is activated,
// and follows the framework protocol on "EZX/HSFRAMEWORK": "deactivePlugIn()" takes the
// plug-in out (destroyInstance first, then the host and its widget, because the plug-in's view
// is a child of that widget and the plug-in deletes it), "activePlugIn()" starts a new plug-in
// object, which reads the configuration anew. Both carry the plug-in's name as one QDataStream
// QString; any other payload is ignored with one line on standard error.
//
// The idle screen's state is told to the plug-in object as a framework tells it, each call on
// one transcript line: suspend() while something covers the idle screen (the settings screen,
// or another application in front) and resume() once nothing does; setFocused() when the
// idle screen's focus moves onto the plug-in or away; keyPressed()/keyReleased() for each key
// while the idle screen is in front and the plug-in has the focus; setEditMode() when the idle
// screen enters or leaves its edit mode, and moveTo() when the user drags the plug-in there;
// languageChanged() after the phone's language changed. A plug-in object created meanwhile
// is told the state it is created into (edit mode, covered) after activate().
//
// Messages are handled from the event loop, possibly inside the settings screen's nested loop:
// a save sends both messages while openSettings() is still running, so the plug-in object may
// be replaced under an open settings screen. The screen shares nothing with it, which is what
// makes that safe.
class HomeScreen
{
public:
    using MessageObserver = std::function<void(const QCString& channel, const QCString& msg, const QByteArray& data)>;

    // `pluginName` is the name the framework messages must carry to concern this plug-in
    // (pluginNameOf()).
    HomeScreen(PluginLibrary& library, const std::string& pluginName);
    // Takes a live plug-in out as "deactivePlugIn()" would.
    ~HomeScreen();
    HomeScreen(const HomeScreen&) = delete;
    HomeScreen& operator=(const HomeScreen&) = delete;

    // Registers the channels on which the plug-in listens for display events, and the
    // framework's own channel. Called once, before start().
    void registerChannels(bool launcherChannel, bool systemChannel);
    // Told of every message the framework receives, on any of its channels, before it acts.
    void setMessageObserver(MessageObserver observer) { m_observer = std::move(observer); }

    // Starts the plug-in when isActivated() says so. Returns whether one is live.
    bool start();
    // createInstance with a new host, then activate(). False (and nothing done) when a
    // plug-in object is live or createInstance gave none.
    bool activatePlugin();
    // destroyInstance, then the host with its widget. False when none is live.
    bool deactivatePlugin();
    bool isPluginLive() const { return m_plugin != nullptr; }
    // Counts the plug-in objects created: each reads the configuration anew.
    unsigned long activationCount() const { return m_activations; }
    // Why no plug-in object is live (the library's load error first); empty while one is.
    std::string noPluginReason() const;
    // Whether the live plug-in object was last told suspend() (and not resume() since).
    bool isPluginSuspended() const { return m_plugin && m_pluginSuspended; }
    // A new build of the library, as a framework takes in an updated plug-in: the live
    // plug-in out (destroyInstance, then its host), the library unloaded, the file loaded
    // again (its platform record checked first) and the plug-in started as at the emulator's
    // start; the channels, the idle screen's state, the home and the clock stay. A library
    // that does not load leaves no plug-in, and *error saying why; a later reload may load a
    // good one. False, with nothing done, while the settings screen is open or the loop is
    // nested (plug-in code is running below).
    bool reloadPlugin(std::string* error);
    const std::string& pluginName() const { return m_pluginName; }
    // The status file a plug-in of this name keeps its last fetch's time in, at a fixed path in
    // /tmp as the phones have it: read here only (lstat, stat), never opened or written.
    std::string statusFile() const { return "/tmp/z" + m_pluginName; }
    HSPlugin* plugin() const { return m_plugin; }

    // Asks the library for a setting-info object, runs its openSettings() (which returns once
    // the screen has closed: meanwhile a nested event loop runs) and deletes the object.
    // False when a settings screen is already open.
    bool openSettings();
    bool isSettingsOpen() const { return m_settingsOpen; }

    // A press and a release of the key, delivered to the active window as a keyboard would,
    // and forwarded to the plug-in while the idle screen is in front and the plug-in has the
    // focus. The menu key that no window takes opens the settings screen (and returns only
    // once it has closed). Returns whether a widget took the press.
    bool pressKey(const PhoneKey& key);

    // Another application comes in front of the idle screen (true) or goes (false).
    void setInBackground(bool background);
    bool isInBackground() const { return m_inBackground; }
    // Whether something covers the idle screen: the settings screen or another application.
    bool isCovered() const { return m_settingsOpen || m_inBackground; }
    // The idle screen's focus onto the plug-in or away. False when no plug-in object is live.
    bool setPluginFocused(bool focused);
    bool isPluginFocused() const { return m_focused; }
    void setEditMode(bool editing);
    bool isEditMode() const { return m_editMode; }
    // The user dragged the plug-in to `topLeft` in edit mode. False with *error set when the
    // idle screen is not in edit mode or no plug-in object is live.
    bool movePlugin(const QPoint& topLeft, std::string* error);
    // Loads the language file (empty: back to the built-in texts), then tells the plug-in.
    // False with *error set when the file does not load; the language is unchanged then.
    bool changeLanguage(const std::string& file, std::string* error);

    static const char* const kFrameworkChannel;
    static const char* const kLauncherChannel;
    static const char* const kSystemChannel;

private:
    // A crash in the plug-in left its objects behind (PluginCalls): forgotten, not deleted.
    void abandonPlugin();
    // Calls suspend() or resume() where the plug-in's state differs from isCovered().
    void updateSuspension(const char* reason);
    void received(const QCString& channel, const QCString& msg, const QByteArray& data);
    void frameworkMessage(const QCString& msg, const QByteArray& data);

    PluginLibrary& m_library;
    std::string m_noPluginReason;
    unsigned long m_activations { 0 };
    std::string m_pluginName;
    HSPlugin* m_plugin { nullptr };
    std::unique_ptr<EmulatorHost> m_host;
    std::vector<std::unique_ptr<ListeningChannel>> m_channels;
    MessageObserver m_observer;
    bool m_settingsOpen { false };
    bool m_inBackground { false };
    bool m_editMode { false };
    // What the live plug-in object has been told.
    bool m_focused { false };
    bool m_pluginSuspended { false };
};

// The payload of the framework messages: exactly one QDataStream QString (a big-endian 32-bit
// byte count, then UTF-16 big-endian code units). True with *name set when `data` is that and
// nothing more; otherwise false with *problem saying what is wrong.
bool parseNamePayload(const QByteArray& data, QString* name, std::string* problem);

// The name a plug-in goes by in the home: its data directory (local/plugins/NAME), its
// configuration file (setup/plg_idle_NAME.cfg), the framework messages' payload, the
// window's title. `given` (the command line's) if not empty, else what the library's
// setting-info object answers to settingName(). False with *error set when the name cannot
// name a file (empty, a slash, "." or "..", a control character, over 64 bytes) or the
// library gives no setting-info object.
bool pluginNameOf(PluginLibrary& library, const std::string& given, std::string* name, std::string* error);

#endif
