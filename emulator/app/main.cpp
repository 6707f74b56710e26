// The home-screen emulator for one SDK platform: loads a plug-in build's library, plays the
// framework's part and shows the phone's screen, in a window or driven by a script.

#include "framework/Backlight.h"
#include "framework/ConfigurationCheck.h"
#include "system/Transcript.h"
#include "system/InputFile.h"
#include "system/InstanceNote.h"
#include "framework/HomeDirectory.h"
#include "framework/HomeScreen.h"
#include "system/Interrupt.h"
#include "app/Manual.h"
#include "app/Options.h"
#include "screen/PhoneKeys.h"
#include "screen/PhoneScreen.h"
#include "framework/CallBudget.h"
#include "framework/PluginCalls.h"
#include "framework/PluginLibrary.h"
#include "framework/PluginReloader.h"
#include "framework/PluginShell.h"
#include <PathParts.h>
#include <PrivateTmp.h>
#include "screen/Recorder.h"
#include "commands/CommandRegistry.h"
#include "commands/EmulatorCommands.h"
#include "commands/MeasureCommands.h"
#include "control/ShellControl.h"
#include "script/ScriptRunner.h"
#include "window/EventLog.h"
#include "system/OutputCapture.h"
#include "system/OutputFile.h"
#include "framework/DescriptorWatch.h"
#include "window/SdlWindow.h"
#include "window/Skin.h"
#include "screen/Wallpaper.h"
#include "window/WindowSession.h"
#include "window/WindowState.h"

#include <NubeskoBuilds.h>

#include <HSPlugin.h>
#include <HSPluginSettingInfo.h>
#include <PluginHost.h>
#include <qapplication.h>
#include <qcopclient_p.h>
#include <qcopserver.h>
#include <qeventloop.h>
#include <qeventloop_unix_p.h>
#include <zsdk.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

ExitStatus printInfo(PluginLibrary& library)
{
    printf("library: %s\n", library.path().c_str());
    QueryHost host;
    HSPlugin* plugin = library.createInstance(&host);
    if (!plugin) {
        fprintf(stderr, "nubesko-emu: %s: createInstance returned no plug-in\n", library.path().c_str());
        return ExitFailed;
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
        return ExitFailed;
    }
    printf("settingName: %s\n", info->settingName().utf8().data());
    printf("settingAuthor: %s\n", info->settingAuthor().utf8().data());
#if ZSDK_SETTING_INFO_EXTENDED
    QString text = info->settingText();
    printf("settingText: \"%s\"%s\n", text.utf8().data(), text.isNull() ? " (null)" : "");
    printf("settingValue: %d\n", info->settingValue());
#endif
    delete info;
    return ExitOk;
}

// The skin the window shows: the one asked for, else the default for the screen's size when
// it was drawn (a screen of another size has none, and goes without). False when the one
// asked for cannot be used.
// `note` says why a window without --no-skin shows the screen alone, to be said once the
// window is open.
bool chooseSkin(const Options& options, Skin* skin, bool* useSkin, std::string* note)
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
    if (access(path.c_str(), F_OK) != 0) {
        *note = "skin: none for a " + std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight)
            + " screen (no " + path + "); the window shows the screen alone (--skin FILE gives it one)";
        return true;
    }
    if (!skin->load(path, options.screenWidth, options.screenHeight, &error)) {
        warn("%s; showing the screen alone", error.c_str());
        return true;
    }
    *useSkin = true;
    return true;
}

std::string configurationPath(const HomeDirectory& home, const std::string& pluginName)
{
    return home.setupDirectory() + "/plg_idle_" + pluginName + ".cfg";
}

// The library of --library, else the build's beside the emulator, loaded, with the name the
// plug-in goes by and its data directory made in the home. False once the failure is said.
bool loadPlugin(const Options& options, HomeDirectory& home, PluginLibrary& library, std::string* pluginName)
{
    if (!library.load(options.library.empty() ? defaultPluginLibraryPath(options.build) : options.library)) {
        warn("%s", library.errorString().c_str());
        return false;
    }
    for (const std::string& warning : library.warnings())
        warn("%s", warning.c_str());
    std::string error;
    if (!pluginNameOf(library, options.pluginName, pluginName, &error)) {
        warn("%s", error.c_str());
        return false;
    }
    if (!home.makeDataDirectory(*pluginName)) {
        warn("%s", home.errorString().c_str());
        return false;
    }
    return true;
}

// --info answers from the same home as a run would: isActivated() reads its configuration.
ExitStatus runInfo(const Options& options)
{
    HomeDirectory home;
    if (!home.prepare(options.home, options.keepHome ? HomeDirectory::Keep::Yes : HomeDirectory::Keep::No)) {
        warn("%s", home.errorString().c_str());
        return ExitUsage;
    }
    home.exportEnvironment();
    PluginLibrary library;
    std::string pluginName;
    if (!loadPlugin(options, home, library, &pluginName))
        return ExitFailed;
    checkPluginConfiguration(configurationPath(home, pluginName), pluginName);
    return printInfo(library);
}

// The emulator's run, in the order of its start-up: each step returns ExitOk to go on, or the
// status the run ends with. The members are declared so that each outlives what uses it:
// the home everything (the plug-in's files are in it until the end), the application and the
// library everything made from them, the QCop server the channels of the home screen.
class EmulatorRun
{
public:
    EmulatorRun(const Options& options, char** argv)
        : m_options(options)
        , m_argv(argv)
        , m_scripted(!options.script.empty())
        , m_recordPath(options.window.record)
    {
        // The window's log holds every line of the run, the start's too.
        if (!m_scripted)
            m_log.attach();
    }

    ExitStatus run()
    {
        using Step = ExitStatus (EmulatorRun::*)();
        const Step steps[] = {
            &EmulatorRun::prepareHome,   &EmulatorRun::startApplication, &EmulatorRun::readNamedFiles,
            &EmulatorRun::loadLibrary,   &EmulatorRun::checkScript,      &EmulatorRun::enterPrivateTmp,
            &EmulatorRun::openWindow,    &EmulatorRun::startQCop,        &EmulatorRun::openRecording,
            &EmulatorRun::startFramework,
        };
        for (Step step : steps) {
            const ExitStatus status = (this->*step)();
            if (status != ExitOk)
                return status;
        }
        return shutDown(runFrontEnd());
    }

private:
    ExitStatus prepareHome()
    {
        if (!m_home.prepare(m_options.home, m_options.keepHome ? HomeDirectory::Keep::Yes : HomeDirectory::Keep::No)) {
            warn("%s", m_home.errorString().c_str());
            return ExitUsage;
        }
        // Before the library is loaded: the plug-in reads both from its first call on.
        m_home.exportEnvironment();
        return ExitOk;
    }

    ExitStatus startApplication()
    {
        // The options are the emulator's own: the application sees only the program name.
        m_app.reset(new QApplication(m_appArgc, m_argv));
        // A script's transcript starts at 00:00:00.000, however long the start-up took.
        QEventLoop::instance()->setClockMode(m_scripted ? QEventLoop::Virtual : QEventLoop::Real,
                                             QEventLoop::ClockStart::AtZero);
        PhoneScreen::setSize(m_options.screenWidth, m_options.screenHeight);
        PhoneScreen::setDepth(m_options.window.depth);
        return ExitOk;
    }

    // Everything named on the command line, and the script, is read before a private /tmp
    // hides what lies in the machine's: a path there means the file a shell beside sees.
    ExitStatus readNamedFiles()
    {
        QPixmap wallpaper;
        if (m_options.wallpaper.empty()) {
            wallpaper = builtInWallpaper(m_options.screenWidth, m_options.screenHeight);
        } else {
            std::string error;
            if (!loadWallpaper(m_options.wallpaper, m_options.screenWidth, m_options.screenHeight, &wallpaper, &error)) {
                warn("%s", error.c_str());
                return ExitUsage;
            }
        }
        PhoneScreen::setWallpaper(wallpaper);

        const std::string& shots = m_options.window.screenshotDir;
        struct stat info;
        if (!shots.empty() && stat(shots.c_str(), &info) != 0) {
            warn("--screenshot-dir %s: %s", shots.c_str(), strerror(errno));
            return ExitUsage;
        }
        if (!shots.empty() && !S_ISDIR(info.st_mode)) {
            warn("--screenshot-dir %s: not a directory", shots.c_str());
            return ExitUsage;
        }

        if (!m_options.language.empty()) {
            std::string unusable;
            if (!checkRegularFile(m_options.language, InputFile::kNoLimit, &unusable)) {
                warn("language file %s", unusable.c_str());
                return ExitUsage;
            }
            QString error;
            if (!QApplication::loadLanguageFile(QString::fromLocal8Bit(m_options.language.c_str()), &error)) {
                warn("language file %s", error.isEmpty() ? m_options.language.c_str() : error.utf8().data());
                return ExitUsage;
            }
        }
        return ExitOk;
    }

    ExitStatus loadLibrary()
    {
        // Before the library's first code runs: its calls are guarded from the first one.
        PluginCalls::install(m_options.watch);
        CallBudget::install().setVerbose(m_options.verbose);
        CallBudget::install().setPhone(m_options.phoneMhz, m_options.phoneCpi);
        // Watched builds are loaded from private copies in the home, so that a build writing
        // the file in place never changes the code under the running plug-in.
        if (m_options.watch) {
            const std::string copies = m_home.path() + "/.plugin-builds";
            if (!m_home.makeInside(copies)) {
                warn("%s", m_home.errorString().c_str());
                return ExitUsage;
            }
            m_library.setPrivateCopies(copies);
        }
        m_libraryPath = m_options.library.empty() ? defaultPluginLibraryPath(m_options.build) : m_options.library;
        std::string pluginName;
        if (!loadPlugin(m_options, m_home, m_library, &pluginName))
            return ExitFailed;
        m_homeScreen.reset(new HomeScreen(m_library, pluginName));
        m_commands.reset(new EmulatorCommands(*m_homeScreen, m_registry));
        m_measures.reset(new MeasureCommands(*m_homeScreen, m_registry));
        return ExitOk;
    }

    // A script is read and checked before anything starts, the QCop server too: a mistake in
    // it costs nothing.
    ExitStatus checkScript()
    {
        if (!m_scripted)
            return ExitOk;
        m_runner.reset(new ScriptRunner(m_registry, m_options.script));
        m_commands->setQuitHandler([this] { m_runner->finish(0); });
        const ScriptRunner::Load loaded = m_runner->load();
        if (loaded != ScriptRunner::Load::Ok)
            return loaded == ScriptRunner::Load::Unreadable ? ExitUsage : ExitFailed;
        return ExitOk;
    }

    // Nothing before this step starts a thread (the namespace needs a process of one), and
    // nothing before it writes to /tmp: the plug-in starts later.
    ExitStatus enterPrivateTmp()
    {
        if (!m_options.privateTmp)
            return ExitOk;
        // A temporary home in /tmp stays where it is shown; the files the emulator writes
        // (or reads later: the skin, a script's wallpapers, the library --watch reloads) stay
        // where they were named.
        std::vector<std::string> keep { m_home.path(), m_options.window.skin, m_libraryPath };
        if (!m_options.window.screenshotDir.empty())
            keep.push_back(m_options.window.screenshotDir + "/screenshot.png");
        if (m_runner) {
            for (const std::string& file : m_runner->filesNamed())
                keep.push_back(file);
        }
        // The QCop sockets' directory too, made now if need be, so that the qcop tool outside
        // finds this emulator at the usual place.
        const QCString runtime = QCopClient::runtimeDirectory();
        if (!runtime.isNull())
            keep.push_back(runtime.data());
        m_socketsVisible = !runtime.isNull();
        std::vector<std::string> unkept;
        const TmpIsolation tmp = isolateTmp("nubesko-emu", keep, &unkept);
        if (tmp == TmpIsolation::Failed)
            return ExitFailed;
        m_inPrivateTmp = tmp == TmpIsolation::Private;
        m_tookTurns = tmp == TmpIsolation::SharedLocked;
        // The emulator writes the recording itself, through the /tmp outside; a script's
        // files directly in /tmp (not there yet, so nothing to bind) cannot be reached so.
        if (m_inPrivateTmp)
            m_recordPath = outsideTmpPath(m_recordPath);
        for (const std::string& file : unkept)
            warn("%s is directly in /tmp and not there yet: it goes to this run's private /tmp and is lost at the end "
                 "(name a directory under /tmp)", file.c_str());
        // A file directly in /tmp is kept in view as that very file: a build renamed onto its
        // name outside is never seen here.
        char real[PATH_MAX];
        if (m_inPrivateTmp && m_options.watch && realpath(m_libraryPath.c_str(), real)
            && directoryOf(real) == "/tmp")
            warn("%s is directly in /tmp: this run's private /tmp keeps the file it found, so --watch does not see a new "
                 "build that replaces it (name a directory under /tmp, or run with --shared-tmp)",
                 m_libraryPath.c_str());
        return ExitOk;
    }

    // Runs for the emulator's whole life, so that the qcop tool and the plug-in's download
    // commands (which inherit its socket's path) reach the channels here. Without a server
    // the run goes on, its messages within the emulator.
    ExitStatus startQCop()
    {
        m_server.reset(new QCopServer(QCopServer::Place::UserDefault));
        QCopServer& server = *m_server;
        if (server.isListening() && !server.directoryRefusal().isEmpty())
            warn("qcop: %s; the sockets are in %s instead, where qcop finds them", server.directoryRefusal().data(),
                 server.runtimeDirectory().data());
        if (server.isListening() && !server.isAtDefault())
            say("qcop: the default socket %s %s; this emulator listens on a fresh one", server.defaultPath().data(),
                server.defaultRefusal().data());
        if (server.isListening() && m_inPrivateTmp && !m_socketsVisible
            && std::string(server.socketPath().data()).compare(0, 5, "/tmp/") == 0)
            // A socket in the private /tmp is reached from outside through this process's root.
            say("qcop socket: /proc/%d/root%s", int(getpid()), server.socketPath().data());
        else if (server.isListening())
            say("qcop socket: %s", server.socketPath().data());
        // Beside the socket, what qcop --list tells of this instance; gone with the run.
        if (server.isListening()) {
            std::string error;
            std::vector<std::string> note = { "build " + m_options.build, "plug-in " + m_homeScreen->pluginName(),
                                              "pid " + std::to_string(int(getpid())), "home " + m_home.path(),
                                              std::string("front end ") + (m_scripted ? "script" : "window") };
            // The display a window is on: the windows of one display share its desktop.
            if (!m_scripted)
                note.push_back("display " + WindowSession::displayName());
            if (!m_instanceNote.write(server.socketPath().data(), note, &error))
                warn("qcop: %s; qcop --list does not name this emulator's build", error.c_str());
        }
        else
            warn("no QCop server, messages stay within the emulator: %s", server.errorString().data());
        server.setUnheardHandler([](const QCString& channel, const QCString& msg) {
            say("qcop: nobody listens on %s (%s)", channel.data() ? channel.data() : "", msg.data() ? msg.data() : "");
        });
        return ExitOk;
    }

    // The window opens (hidden) before the QCop server says where it listens, so that no
    // start-up line comes before a display's or a skin's error.
    ExitStatus openWindow()
    {
        if (m_scripted)
            return ExitOk;
        bool useSkin = false;
        std::string skinNote;
        if (!chooseSkin(m_options, &m_skin, &useSkin, &skinNote))
            return ExitUsage;
        m_window.reset(new SdlWindow);
        const WindowSettings::Panel panel = m_options.window.panel;
        m_window->setPanel(WindowSession::kPanelWidth, panel == WindowSettings::Panel::Remembered
                                                           ? WindowState::panelShown(true)
                                                           : panel == WindowSettings::Panel::Shown);
        std::string error;
        if (!m_window->open(m_options.screenWidth, m_options.screenHeight, m_options.window.zoom,
                            useSkin ? &m_skin : nullptr, m_options.window.renderer,
                            m_homeScreen->pluginName() + " emulator", &error)) {
            warn("%s", error.c_str());
            return ExitFailed;
        }
        if (!skinNote.empty())
            say("%s", skinNote.c_str());
        return ExitOk;
    }

    // A recording's error names the file as the user named it, not by the way round a
    // private /tmp.
    std::string recordingNamedAsGiven(std::string error) const
    {
        const size_t at = error.find(m_recordPath);
        if (m_recordPath != m_options.window.record && at != std::string::npos)
            error.replace(at, m_recordPath.size(), m_options.window.record);
        return error;
    }

    // Opened last of all the checks, so that a mistake elsewhere leaves no half-written file.
    ExitStatus openRecording()
    {
        if (m_options.window.record.empty())
            return ExitOk;
        std::string error;
        if (!m_recorder.open(m_recordPath, m_options.screenWidth, m_options.screenHeight,
                             m_scripted ? m_options.window.speed : 1, &error)) {
            warn("%s", recordingNamedAsGiven(error).c_str());
            return ExitUsage;
        }
        say("recording: %s", m_options.window.record.c_str());
        return ExitOk;
    }

    // Where the plug-in's status file is for this run, and what sharing it risks.
    void tellStatusFile()
    {
        // Another plug-in's files are its own business: only where /tmp is.
        if (m_homeScreen->pluginName() != "Nubesko") {
            if (m_inPrivateTmp)
                say("/tmp: this run's own (from outside: /proc/%d/root/tmp)", int(getpid()));
            else
                say("/tmp: the machine's%s", m_tookTurns ? ", which this user's runs take turns with (no private /tmp here)"
                                                         : " (--shared-tmp), shared with every program on it");
            return;
        }
        const std::string statusFile = m_homeScreen->statusFile();
        const char* const status = statusFile.c_str();
        if (m_inPrivateTmp) {
            say("status file: %s, in this run's own /tmp (from outside: /proc/%d/root%s)", status, int(getpid()), status);
            return;
        }
        if (m_tookTurns)
            say("status file: %s, in the machine's /tmp, which this user's runs take turns with (no private /tmp here)",
                status);
        else
            say("status file: %s, in the machine's /tmp (--shared-tmp): another emulator's plug-in resets and "
                "overwrites it, and what another user leaves there keeps this one's from being written", status);
        // The plug-in replaces whatever of ours stands there; another user's thing in a sticky
        // /tmp it cannot, and leaves as it is.
        struct stat info;
        if (lstat(status, &info) != 0 || info.st_uid == getuid())
            return;
        const char* what = S_ISLNK(info.st_mode) ? "a symbolic link" : S_ISFIFO(info.st_mode) ? "a FIFO"
            : S_ISREG(info.st_mode)                                   ? "a file"
            : S_ISDIR(info.st_mode)                                   ? "a directory"
                                                                      : "a special file";
        // The sticky bit lets the owner of /tmp, and whoever may override file owners (root),
        // replace it all the same; a directory the plug-in never replaces.
        struct stat tmp;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] {};
        const bool replaces = !S_ISDIR(info.st_mode)
            && ((stat("/tmp", &tmp) == 0 && tmp.st_uid == geteuid())
                || (syscall(SYS_capget, &header, capabilities) == 0
                    && (capabilities[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32)))));
        warn("%s is %s of uid %u, not ours: %s (a private /tmp, without --shared-tmp, has a status file of its own)",
             status, what, unsigned(info.st_uid),
             replaces ? "the plug-in replaces it with its own, never writing through it"
                      : "the plug-in's status writes fail and leave it as it is");
    }

    ExitStatus startFramework()
    {
        // In the window the plug-in's own output shows in the panel's log too.
        if (!m_scripted) {
            std::string error;
            if (m_capture.start(&error)) {
                m_captureWatch.reset(new DescriptorWatch(m_capture.descriptor(), [this] { takeCapturedLines(); }));
                m_log.setBeforeLine([this] { takeCapturedLines(); });
            }
            else
                warn("%s; it goes to the terminal only", error.c_str());
        }
        say("home: %s", m_home.path().c_str());
        tellStatusFile();
        checkPluginConfiguration(configurationPath(m_home, m_homeScreen->pluginName()), m_homeScreen->pluginName());
        m_homeScreen->registerChannels(m_options.launcherChannel, m_options.systemChannel);
        m_backlight.reset(new Backlight(m_options.systemChannel));
        // Before the plug-in's first command: its activation writes the status file.
        PluginShell::setUp(m_options.realTimeCommands ? PluginShell::Clock::Real : PluginShell::Clock::Virtual,
                           m_home.path());
        PluginShell::setSettleBeforeAdvance(m_options.settleJobs);
        m_homeScreen->start();
        // The shell's commands run through the one registry, the script's lines too (their
        // expectations see what the shell's commands did) or the window's keys and panel.
        m_control.reset(new ShellControl(m_registry));
        if (m_options.watch) {
            m_reloader.reset(new PluginReloader(*m_homeScreen, m_libraryPath));
            if (m_reloader->isWatching())
                say("watching %s for new builds", m_libraryPath.c_str());
            else
                warn("%s", m_reloader->errorString().c_str());
        }
        return ExitOk;
    }

    void takeCapturedLines()
    {
        for (const OutputCapture::Line& line : m_capture.takeLines())
            m_log.add(line.stream == OutputCapture::Stream::Out ? EventLog::Source::PluginOut : EventLog::Source::PluginErr,
                      line.text);
    }

    // The script or the window, until it ends.
    ExitStatus runFrontEnd()
    {
        int code;
        if (m_runner) {
            // The recording plays the virtual clock: each picture is sampled as the script
            // moves on to its next command.
            m_runner->install([this] {
                if (m_recorder.isOpen())
                    m_recorder.addFrame(PhoneScreen::panel(), QEventLoop::instance()->now());
                idleWork();
            });
            m_app->exec();
            code = m_runner->exitCode();
            m_commands->setQuitHandler(nullptr);
            m_runner.reset();
        } else {
            // It adds the window's commands to the registry, so that the shell reaches them too;
            // it goes after the shell control (shutDown()), which must not run them later.
            m_session.reset(new WindowSession(*m_homeScreen, *m_window, m_options.window, m_options.build, m_registry));
            WindowSession& session = *m_session;
            if (m_recorder.isOpen())
                session.setRecorder(&m_recorder);
            session.setLog(&m_log);
            session.setConfigurationPath(configurationPath(m_home, m_homeScreen->pluginName()));
            session.setVerbose(m_options.verbose);
            const QCopServer& server = *m_server;
            session.setInstance(server.isListening() ? std::string(server.socketPath().data()) : std::string());
            session.setIdleWork([this] { idleWork(); });
            code = session.run();
        }
        // The loops end with one of these three.
        return code == ExitOk ? ExitOk : code == ExitInterrupted ? ExitInterrupted : ExitFailed;
    }

    // The recording's last frame and the home's fate; a recording that cannot be finished
    // fails a run that would have passed.
    // The other front ends' work, from the loop's idle handler: commands from a shell, a
    // new build of the plug-in.
    void idleWork()
    {
        m_control->runPending();
        if (m_reloader)
            m_reloader->runPending();
    }

    ExitStatus shutDown(ExitStatus status)
    {
        m_reloader.reset();
        m_control.reset();
        m_session.reset();
        PluginShell::finish();
        if (m_recorder.isOpen()) {
            std::string error;
            if (!m_recorder.finish(m_scripted ? QEventLoop::instance()->now() : QEventLoopUnix::monotonicMs(), &error)) {
                warn("%s", recordingNamedAsGiven(error).c_str());
                if (status == ExitOk)
                    status = ExitFailed;
            } else {
                const int frames = m_recorder.framesWritten();
                say("recording: %s, %d frame%s", m_options.window.record.c_str(), frames, frames == 1 ? "" : "s");
            }
        }
        if (m_home.isTemporary() && m_options.keepHome)
            say("home kept: %s", m_home.path().c_str());
        return status;
    }

    const Options& m_options;
    char** m_argv;
    const bool m_scripted;
    int m_appArgc { 1 };
    bool m_inPrivateTmp { false };
    bool m_tookTurns { false };       // the machine's /tmp, in turns with this user's other runs
    bool m_socketsVisible { true };   // the sockets' directory is the same inside and outside
    std::string m_recordPath;         // the recording, as this process reaches it
    std::string m_libraryPath;

    // First, so that it stops listening after everything else has said its last line.
    EventLog m_log;
    // Stopped after the application has gone, its watch before.
    OutputCapture m_capture;
    HomeDirectory m_home;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<DescriptorWatch> m_captureWatch;
    PluginLibrary m_library;
    std::unique_ptr<QCopServer> m_server;
    InstanceNote m_instanceNote;
    std::unique_ptr<HomeScreen> m_homeScreen;
    // Every front end's commands: the home screen's rows, and the window's while it is open.
    CommandRegistry m_registry;
    std::unique_ptr<EmulatorCommands> m_commands;
    std::unique_ptr<MeasureCommands> m_measures;
    std::unique_ptr<ScriptRunner> m_runner;
    Skin m_skin;
    std::unique_ptr<SdlWindow> m_window;
    Recorder m_recorder;
    std::unique_ptr<Backlight> m_backlight;
    std::unique_ptr<WindowSession> m_session;
    std::unique_ptr<ShellControl> m_control;
    std::unique_ptr<PluginReloader> m_reloader;
};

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
    installInterruptHandler();
    return EmulatorRun(options, argv).run();
}

