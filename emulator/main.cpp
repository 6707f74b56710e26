// The home-screen emulator for one SDK platform: loads a plug-in build's library, plays the
// framework's part and shows the phone's screen, in a window or driven by a script.

#include "Console.h"
#include "HomeDirectory.h"
#include "HomeScreen.h"
#include "Interrupt.h"
#include "KeyMap.h"
#include "Manual.h"
#include "Options.h"
#include "PhoneKeys.h"
#include "PhoneScreen.h"
#include "PluginLibrary.h"
#include "PrivateTmp.h"
#include "ScriptRunner.h"
#include "SdlWindow.h"
#include "Wallpaper.h"

#include <NubeskoBuilds.h>

#include <HSPlugin.h>
#include <HSPluginSettingInfo.h>
#include <PluginHost.h>
#include <qapplication.h>
#include <qcopserver.h>
#include <qeventloop.h>
#include <zsdk.h>

#include <stdio.h>
#include <unistd.h>

#include <memory>

namespace {

// The host lent for answering queries: the plug-in is created but never activated, so it
// never asks for the widget.
class QueryHost : public PluginHost
{
public:
    void setPluginRect(const QRect& rect) override { m_rect = rect; }
    QWidget* hostWidget() override { return nullptr; }
    QRect pluginRect() const override { return m_rect; }

private:
    QRect m_rect;
};

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

int printInfo(PluginLibrary& library)
{
    printf("library: %s\n", library.path().c_str());
    QueryHost host;
    HSPlugin* plugin = library.createInstance(&host);
    if (!plugin) {
        fprintf(stderr, "nubesko-emu: %s: createInstance returned no plug-in\n", library.path().c_str());
        return 1;
    }
    QRect rect = plugin->pluginRect();
    QSize size = plugin->pluginSize();
    printf("pluginName: %s\n", plugin->pluginName().utf8().data());
    printf("pluginRect: %d,%d,%d,%d\n", rect.left(), rect.top(), rect.right(), rect.bottom());
    printf("pluginSize: %dx%d\n", size.width(), size.height());
    library.destroyInstance(plugin);

    printf("isActivated: %s\n", yesNo(library.isActivated()));
    printf("isUserRemovable: %s\n", yesNo(library.isUserRemovable()));

    HSPluginSettingInfo* info = library.getSettingInfo();
    if (!info) {
        fprintf(stderr, "nubesko-emu: %s: getSettingInfo returned no object\n", library.path().c_str());
        return 1;
    }
    printf("settingName: %s\n", info->settingName().utf8().data());
    printf("settingAuthor: %s\n", info->settingAuthor().utf8().data());
#if ZSDK_SETTING_INFO_EXTENDED
    QString text = info->settingText();
    printf("settingText: \"%s\"%s\n", text.utf8().data(), text.isNull() ? " (null)" : "");
    printf("settingValue: %d\n", info->settingValue());
#endif
    delete info;
    return 0;
}

// How long an idle pass of the window's real-time loop may wait before the desktop's events
// are looked at again: short enough that keys feel immediate.
constexpr int kWindowPollMs = 10;
constexpr int kWindowScale = 2;

int runWindow(QApplication& app, HomeScreen& home, SdlWindow& window)
{
    KeyMap::print();
    unsigned long shown = 0;
    QEventLoop::instance()->setMaxIdleWait(kWindowPollMs);
    // Installed for every loop level: the settings screen's nested loop and its dialogs' loops
    // keep the window alive too.
    QEventLoop::instance()->setIdleHandler([&] {
        if (interruptRequested() || !window.pumpEvents([&](const PhoneKey& key) { home.pressKey(key); })) {
            QEventLoop::instance()->exit(0);
            return;
        }
        const QPixmap& frame = PhoneScreen::frame();
        if (PhoneScreen::changeCount() != shown || window.needsRepaint()) {
            shown = PhoneScreen::changeCount();
            window.present(frame);
        }
    });
    int code = app.exec();
    QEventLoop::instance()->setIdleHandler(nullptr);
    return code;
}

int runEmulator(const Options& options, char** argv)
{
    installInterruptHandler();

    // The home outlives everything below it: the plug-in's files are in it until the end.
    HomeDirectory home;
    if (!home.prepare(options.home, options.keepHome ? HomeDirectory::Keep::Yes : HomeDirectory::Keep::No)) {
        warn("%s", home.errorString().c_str());
        return 2;
    }
    // After the home is made, so that a temporary one in /tmp stays where it is shown; before
    // anything can start a thread.
    bool inPrivateTmp = false;
    if (options.privateTmp) {
        const TmpIsolation tmp = isolateTmp("nubesko-emu", { home.path() });
        if (tmp == TmpIsolation::Failed)
            return ExitFailed;
        inPrivateTmp = tmp == TmpIsolation::Private;
    }
    // Before the library is loaded: the plug-in reads both from its first call on.
    home.exportEnvironment();

    // The options are the emulator's own: the application sees only the program name.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    const bool scripted = !options.script.empty();
    // A script's transcript starts at 00:00:00.000, however long the start-up took.
    QEventLoop::instance()->setClockMode(scripted ? QEventLoop::Virtual : QEventLoop::Real,
                                         QEventLoop::ClockStart::AtZero);

    PhoneScreen::setSize(options.screenWidth, options.screenHeight);
    QPixmap wallpaper;
    if (options.wallpaper.empty()) {
        wallpaper = builtInWallpaper(options.screenWidth, options.screenHeight);
    } else {
        std::string error;
        if (!loadWallpaper(options.wallpaper, options.screenWidth, options.screenHeight, &wallpaper, &error)) {
            warn("%s", error.c_str());
            return 2;
        }
    }
    PhoneScreen::setWallpaper(wallpaper);

    if (!options.language.empty()) {
        QString error;
        if (!QApplication::loadLanguageFile(QString::fromLocal8Bit(options.language.c_str()), &error)) {
            warn("language file %s", error.isEmpty() ? options.language.c_str() : error.utf8().data());
            return 2;
        }
    }

    PluginLibrary library;
    if (!library.load(options.library.empty() ? defaultPluginLibraryPath(options.build) : options.library)) {
        warn("%s", library.errorString().c_str());
        return 1;
    }

    // Runs for the emulator's whole life, so that the qcop tool and the plug-in's download
    // commands (which inherit its socket's path) reach the channels here.
    QCopServer server;
    if (server.isListening() && inPrivateTmp && std::string(server.socketPath().data()).compare(0, 5, "/tmp/") == 0)
        // A socket in the private /tmp is reached from outside through this process's root.
        say("qcop socket: /proc/%d/root%s", int(getpid()), server.socketPath().data());
    else if (server.isListening())
        say("qcop socket: %s", server.socketPath().data());
    else
        warn("no QCop server, messages stay within the emulator: %s", server.errorString().data());

    HomeScreen homeScreen(library);
    std::unique_ptr<ScriptRunner> runner;
    std::unique_ptr<SdlWindow> window;
    if (scripted) {
        runner.reset(new ScriptRunner(homeScreen, options.script));
        ScriptRunner::Load loaded = runner->load();
        if (loaded != ScriptRunner::Load::Ok)
            return loaded == ScriptRunner::Load::Unreadable ? 2 : 1;
    } else {
        window.reset(new SdlWindow);
        std::string error;
        if (!window->open(options.screenWidth, options.screenHeight, kWindowScale, &error)) {
            warn("%s", error.c_str());
            return 1;
        }
    }

    say("home: %s", home.path().c_str());
    homeScreen.registerChannels(options.launcherChannel, options.systemChannel);
    homeScreen.start();

    int code;
    if (runner) {
        runner->install();
        app.exec();
        code = runner->exitCode();
        runner.reset();
    } else {
        code = runWindow(app, homeScreen, *window);
    }
    if (home.isTemporary() && options.keepHome)
        say("home kept: %s", home.path().c_str());
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    // Line by line, so that the transcript keeps its order with the output of the shell
    // commands that the plug-in starts.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    Options options;
    std::string error;
    if (!options.parse(std::vector<std::string>(argv + 1, argv + argc), &error)) {
        fprintf(stderr, "nubesko-emu: %s; try --help\n", error.c_str());
        return ExitUsage;
    }
    if (options.help) {
        fputs(emulatorManual().c_str(), stdout);
        return ExitOk;
    }
    if (options.version) {
        printf("nubesko-emu (Nubesko) %s, platform %s\n", NUBESKO_VERSION, NUBESKO_EMULATOR_PLATFORM);
        return ExitOk;
    }
    if (options.info) {
        PluginLibrary library;
        if (!library.load(options.library.empty() ? defaultPluginLibraryPath(options.build) : options.library)) {
            fprintf(stderr, "nubesko-emu: %s\n", library.errorString().c_str());
            return 1;
        }
        return printInfo(library);
    }
    return runEmulator(options, argv);
}

