// The home-screen emulator for one SDK platform: loads a plug-in build's library, plays the
// framework's part and shows the phone's screen, in a window or driven by a script.

#include "framework/Backlight.h"
#include "framework/ConfigurationCheck.h"
#include "system/Console.h"
#include "framework/HomeDirectory.h"
#include "framework/HomeScreen.h"
#include "system/Interrupt.h"
#include "app/Manual.h"
#include "app/Options.h"
#include "screen/PhoneKeys.h"
#include "screen/PhoneScreen.h"
#include "framework/PluginLibrary.h"
#include <PrivateTmp.h>
#include "screen/Recorder.h"
#include "script/ScriptRunner.h"
#include "window/SdlWindow.h"
#include "window/Skin.h"
#include "screen/Wallpaper.h"
#include "window/WindowSession.h"

#include <NubeskoBuilds.h>

#include <HSPlugin.h>
#include <HSPluginSettingInfo.h>
#include <PluginHost.h>
#include <qapplication.h>
#include <qcopclient_p.h>
#include <qcopserver.h>
#include <qeventloop.h>
#include <zsdk.h>

#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <functional>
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

long long monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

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

// The skin the window shows: the one asked for, else the default for the screen's size when
// it was drawn (a screen of another size has none, and goes without). False when the one
// asked for cannot be used.
bool chooseSkin(const Options& options, Skin* skin, bool* useSkin)
{
    *useSkin = false;
    if (options.window.noSkin)
        return true;
    std::string error;
    if (!options.window.skin.empty()) {
        if (!skin->load(options.window.skin, options.screenWidth, options.screenHeight, &error)) {
            warn("%s", error.c_str());
            return false;
        }
        *useSkin = true;
        return true;
    }
    const std::string path = Skin::defaultPath(options.screenWidth, options.screenHeight);
    if (access(path.c_str(), F_OK) != 0)
        return true;
    if (!skin->load(path, options.screenWidth, options.screenHeight, &error)) {
        warn("%s; showing the screen alone", error.c_str());
        return true;
    }
    *useSkin = true;
    return true;
}

std::string configurationPath(const HomeDirectory& home)
{
    return home.setupDirectory() + "/plg_idle_" + HomeScreen::kPluginName + ".cfg";
}

// --info answers from the same home as a run would: isActivated() reads its configuration.
int runInfo(const Options& options)
{
    HomeDirectory home;
    if (!home.prepare(options.home, options.keepHome ? HomeDirectory::Keep::Yes : HomeDirectory::Keep::No)) {
        warn("%s", home.errorString().c_str());
        return ExitUsage;
    }
    home.exportEnvironment();
    checkPluginConfiguration(configurationPath(home));
    PluginLibrary library;
    if (!library.load(options.library.empty() ? defaultPluginLibraryPath(options.build) : options.library)) {
        warn("%s", library.errorString().c_str());
        return ExitFailed;
    }
    return printInfo(library);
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
    // Before the library is loaded: the plug-in reads both from its first call on.
    home.exportEnvironment();

    // The options are the emulator's own: the application sees only the program name.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    const bool scripted = !options.script.empty();
    // A script's transcript starts at 00:00:00.000, however long the start-up took.
    QEventLoop::instance()->setClockMode(scripted ? QEventLoop::Virtual : QEventLoop::Real,
                                         QEventLoop::ClockStart::AtZero);

    // Everything named on the command line, and the script, is read before a private /tmp
    // hides what lies in the machine's: a path there means the file a shell beside sees.
    PhoneScreen::setSize(options.screenWidth, options.screenHeight);
    PhoneScreen::setDepth(options.window.depth);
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

    // Declared before what uses its channels, so that it outlives them; started only once the
    // script has been checked.
    std::unique_ptr<QCopServer> server;
    HomeScreen homeScreen(library);
    std::unique_ptr<ScriptRunner> runner;
    Skin skin;
    std::unique_ptr<SdlWindow> window;
    // A script is read and checked before anything starts, the QCop server too: a mistake
    // in it costs nothing.
    if (scripted) {
        runner.reset(new ScriptRunner(homeScreen, options.script));
        ScriptRunner::Load loaded = runner->load();
        if (loaded != ScriptRunner::Load::Ok)
            return loaded == ScriptRunner::Load::Unreadable ? ExitUsage : ExitFailed;
    }

    // Nothing above starts a thread (the namespace needs a process of one), and nothing
    // above writes to /tmp: the plug-in starts later.
    bool inPrivateTmp = false;
    bool socketsVisible = true;   // the sockets' directory is the same inside and outside
    std::string recordPath = options.window.record;
    if (options.privateTmp) {
        // A temporary home in /tmp stays where it is shown; the files the emulator writes
        // (or reads later: the skin, a script's wallpapers) stay where they were named.
        std::vector<std::string> keep { home.path(), options.window.skin };
        if (runner) {
            for (const std::string& file : runner->filesNamed())
                keep.push_back(file);
        }
        // The QCop sockets' directory too, made now if need be, so that the qcop tool outside
        // finds this emulator at the usual place.
        const QCString runtime = QCopClient::runtimeDirectory(QCopClient::Directory::Make);
        if (!runtime.isNull())
            keep.push_back(runtime.data());
        socketsVisible = !runtime.isNull();
        std::vector<std::string> unkept;
        const TmpIsolation tmp = isolateTmp("nubesko-emu", keep, &unkept);
        if (tmp == TmpIsolation::Failed)
            return ExitFailed;
        inPrivateTmp = tmp == TmpIsolation::Private;
        // The emulator writes the recording itself, through the /tmp outside; a script's
        // files directly in /tmp (not there yet, so nothing to bind) cannot be reached so.
        if (inPrivateTmp)
            recordPath = outsideTmpPath(recordPath);
        for (const std::string& file : unkept)
            warn("%s is directly in /tmp and not there yet: it goes to this run's private /tmp and is lost at the end "
                 "(name a directory under /tmp)", file.c_str());
    }

    // Runs for the emulator's whole life, so that the qcop tool and the plug-in's download
    // commands (which inherit its socket's path) reach the channels here.
    server.reset(new QCopServer(QCopServer::Place::UserDefault));
    if (server->isListening() && !server->directoryRefusal().isEmpty())
        warn("qcop: %s; the sockets are in %s instead, where qcop finds them", server->directoryRefusal().data(),
             server->runtimeDirectory().data());
    if (server->isListening() && !server->isAtDefault())
        say("qcop: the default socket %s %s; this emulator listens on a fresh one", server->defaultPath().data(),
            server->defaultRefusal().data());
    if (server->isListening() && inPrivateTmp && !socketsVisible
        && std::string(server->socketPath().data()).compare(0, 5, "/tmp/") == 0)
        // A socket in the private /tmp is reached from outside through this process's root.
        say("qcop socket: /proc/%d/root%s", int(getpid()), server->socketPath().data());
    else if (server->isListening())
        say("qcop socket: %s", server->socketPath().data());
    else
        warn("no QCop server, messages stay within the emulator: %s", server->errorString().data());

    if (!scripted) {
        bool useSkin = false;
        if (!chooseSkin(options, &skin, &useSkin))
            return 2;
        window.reset(new SdlWindow);
        std::string error;
        if (!window->open(options.screenWidth, options.screenHeight, options.window.zoom, useSkin ? &skin : nullptr, &error)) {
            warn("%s", error.c_str());
            return 1;
        }
    }
    // Opened last of all the checks, so that a mistake elsewhere leaves no half-written file.
    Recorder recorder;
    if (!options.window.record.empty()) {
        std::string error;
        if (!recorder.open(recordPath, options.screenWidth, options.screenHeight, scripted ? options.window.speed : 1,
                           &error)) {
            // Named as the user named it, not by the way round a private /tmp.
            const size_t at = error.find(recordPath);
            if (recordPath != options.window.record && at != std::string::npos)
                error.replace(at, recordPath.size(), options.window.record);
            warn("%s", error.c_str());
            return 2;
        }
        say("recording: %s", options.window.record.c_str());
    }

    say("home: %s", home.path().c_str());
    checkPluginConfiguration(configurationPath(home));
    homeScreen.registerChannels(options.launcherChannel, options.systemChannel);
    Backlight backlight(options.systemChannel);
    homeScreen.start();

    int code;
    if (runner) {
        // The recording plays the virtual clock: each picture is sampled as the script moves
        // on to its next command.
        std::function<void()> sample;
        if (recorder.isOpen())
            sample = [&recorder] { recorder.addFrame(PhoneScreen::panel(), QEventLoop::instance()->now()); };
        runner->install(sample);
        app.exec();
        code = runner->exitCode();
        runner.reset();
    } else {
        WindowSession session(homeScreen, *window, backlight, options.window, options.build);
        if (recorder.isOpen())
            session.setRecorder(&recorder);
        code = session.run();
    }
    if (recorder.isOpen()) {
        std::string error;
        if (!recorder.finish(scripted ? QEventLoop::instance()->now() : monotonicMs(), &error)) {
            warn("%s", error.c_str());
            if (code == 0)
                code = 1;
        } else {
            const int frames = recorder.framesWritten();
            say("recording: %s, %d frame%s", options.window.record.c_str(), frames, frames == 1 ? "" : "s");
        }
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
        printf("nubesko-emu (Nubesko) %s, platform %s\n", NUBESKO_VERSION, NUBESKO_PLATFORM);
        return ExitOk;
    }
    if (options.info)
        return runInfo(options);
    return runEmulator(options, argv);
}

