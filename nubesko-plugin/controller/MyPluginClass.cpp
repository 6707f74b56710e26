#include "MyPluginClass.h"

#include "DataFiles.h"
#include "PluginConfig.h"
#include "PluginView.h"
#include "ShellCommand.h"
#include "profile.h"

#include <PluginHost.h>
#include <SETUP_SET_Manager.h>
#include <qcopchannel_qws.h>
#include <qtimer.h>
#include <qwidget.h>

#include <limits.h>

namespace {

// The update timer's period for an interval in minutes. The settings screen keeps the
// interval between 1 and 999, but a hand-edited file can hold anything: zero or less would
// make a repeating zero-length timer start shells without pause, so it counts as one minute;
// and the product is formed in 64 bits so that a huge value saturates instead of wrapping.
int updatePeriod(int minutes)
{
    long long milliseconds = (minutes > 0 ? minutes : 1) * 60000LL;
    return milliseconds > INT_MAX ? INT_MAX : int(milliseconds);
}

// Shell text that replaces the status file's content with one line, echo's `words` as the
// shell reads them (the time stamp's are a command substitution); its status tells whether
// the file was replaced.
//
// /tmp is everybody's: another user may have left a symbolic link or a FIFO at the fixed name,
// and an earlier run under a strict umask a file that nobody may write. So the line goes into
// a fresh file of ours beside the name (mktemp creates it exclusively: never through a link,
// never an existing file), which is then renamed onto the name: a link or FIFO there is
// replaced, not written through or waited on, and the rename needs no permission on the old
// file. In a sticky /tmp another user's file at the name cannot be replaced at all: the write
// fails and leaves it as it is. umask 077 keeps the temporary writable by its owner whatever
// the umask (a 0400 or 0000 file would refuse the echo). The test for a directory is there
// because mv would move the file into one at the name. The temporary never stays behind.
QString statusWrite(const QString& words)
{
    const QString status = shellQuoted(statusFilePath());
    return "umask 077; t=`mktemp " + shellQuoted(statusFilePath() + ".XXXXXX") + " 2>/dev/null` && { echo " + words
        + " > \"$t\" && [ ! -d " + status + " ] && mv -f \"$t\" " + status + " 2>/dev/null || { rm -f \"$t\"; false; }; }";
}

} // namespace

MyPluginClass::MyPluginClass(PluginHost* host)
    : QObject(0, 0)
    , host(host)
    , view(0)
    , UPDonluwiev(0)
    , updateTimer(0)
    , updateInterval(0)
{
    SETUP_SET_Manager settings(configFilePath(), false);
    QString group = configGroup();
    int sizeW;
    int sizeH;
    int positionY;
    settings.getSettingInfo(group, "SizeW", sizeW, 200);
    settings.getSettingInfo(group, "SizeH", sizeH, 100);
    settings.getSettingInfo(group, "PositionY", positionY, Profile::defaultPositionY);
    settings.getSettingInfo(group, "UpdateTime", updateInterval, 60);
    settings.getSettingInfo(group, "UPDonluwiev", UPDonluwiev, 0);

    // Values are used as read: a hand-edited file may put the rectangle partly off the screen,
    // which the framework then shows as it is. C++ division truncates toward zero.
    int left = Profile::pictureCentreX - sizeW / 2;
    rectangle.setCoords(left, positionY, left + sizeW - 1, positionY + sizeH - 1);

    updateTimer = new QTimer(this);
    connect(updateTimer, SIGNAL(timeout()), this, SLOT(timerEvent()));
}

MyPluginClass::~MyPluginClass()
{
    // The view removes its event filter from the host widget; the timer and the QCop channels
    // are children and go with the QObject part. The host is not told.
    delete view;
}

void MyPluginClass::activate()
{
    // One activation per object: a second one would put a second view on the host widget
    // (the first still filtering its events, out of reach) and a second set of channels, so
    // every message would be handled twice.
    if (view)
        return;

    QWidget* hostWidget = host->hostWidget();
    if (!updateTimer->isActive())
        updateTimer->start(updatePeriod(updateInterval), FALSE);
    host->setPluginRect(rectangle);

    // The first picture is composed before the status file is reset and the first fetch is
    // started, so it shows what the previous activation left.
    view = new PluginView(hostWidget);
    view->refreshBackground();

    runShell(statusWrite("00:00:00_00/00/0000"));
    fetchWeather();

    listenTo("/AM/Launcher");
    listenTo("EZX/System");
}

void MyPluginClass::listenTo(const char* channel)
{
    // A channel that does not exist now is not listened to later either.
    if (!QCopChannel::isRegistered(channel))
        return;
    QCopChannel* listener = new QCopChannel(channel, this);
    connect(listener, SIGNAL(received(const QCString &,const QByteArray &)),
            this, SLOT(slotSystemMessage(const QCString &,const QByteArray &)));
}

QString MyPluginClass::pluginName()
{
    return QString(PLUGIN_NAME);
}

QRect MyPluginClass::pluginRect()
{
    return rectangle;
}

QSize MyPluginClass::pluginSize()
{
    return QSize(1, 1);
}

// Notifications the weather picture has no use for.
void MyPluginClass::suspend() {}
void MyPluginClass::resume() {}
void MyPluginClass::setFocused(bool) {}
void MyPluginClass::keyPressed(int) {}
void MyPluginClass::keyReleased(int) {}
void MyPluginClass::moveTo(const QPoint&) {}
void MyPluginClass::setEditMode(bool) {}
void MyPluginClass::languageChanged() {}

void MyPluginClass::timerEvent()
{
    if (UPDonluwiev != 0 && !view)
        return;
    fetchWeather();
    // The download runs in the background: this shows the files as they are now, normally
    // the previous download's picture. The timer only runs once activate() has made the view;
    // the test merely keeps a stray tick from calling through a null pointer.
    if (view)
        view->refreshPicture();
}

void MyPluginClass::slotSystemMessage(const QCString& message, const QByteArray&)
{
    if (!view)
        return;
    // Exact, case-sensitive names; a message without text matches none.
    if (message == "showWallPaper")
        view->refreshBackground();
    else if (message == "DPL_BKLGT_DIMMED" || message == "LCDOn")
        view->refreshPicture();
}

void MyPluginClass::fetchWeather()
{
    SETUP_SET_Manager settings(configFilePath(), false);
    QString group = configGroup();

    QString preload;
    settings.getSettingInfo(group, "PreloadDWNL", preload, QString::null, false);
    runShell(preload + "\n");

    // Read only now, after the pre-download command has ended: it may rewrite them (a script
    // that picks today's address), and the store reads the file again when it changed.
    QString url;
    settings.getSettingInfo(group, "URL", url, QString(NUBESKO_DEFAULT_URL), false);
    QString download;
    settings.getSettingInfo(group, "DWNL", download, QString::null, false);
    if (download.isEmpty())
        return;

    // The download command is the user's own text and runs as the shell reads it; the target
    // and the address are data and reach the download program as one word each. Both jobs
    // run in the background, so the time stamp records when the download started, and is
    // written whether or not the download succeeds.
    //
    // The download job is a group, so that all of the user's text goes to the background:
    // a bare "&" would take only its last command ("sleep 5; curl -o" would hold the idle
    // screen for five seconds), whatever it holds (";", "&&", "|"). The group closes on a new
    // line, not "; }", so that a trailing comment in the text ends there instead of hiding
    // the closing brace and turning the whole line into a syntax error.
    QString downloadJob = "{ " + download + " " + shellQuoted(weatherPicturePath()) + " " + shellQuoted(url) + "\n}";
    // A group of its own, so that its umask and its temporary's name stay in its subshell.
    QString stampJob = "{ " + statusWrite("`date +%H:%M:%S_%D`") + "\n}";
    runShell(downloadJob + " & " + stampJob + " &");
}
