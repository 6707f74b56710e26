// A plug-in whose teardown leaves work for the event loop, as a plug-in may: an event posted
// to an object of its own and that object's deferred deletion, both run by code of this
// library, and an event posted to the plug-in object as it goes. A framework that unloads a
// library must let that work run first (or drop it), never after the code is gone. Each step
// says itself on standard output, in order with the emulator's own lines.

#include <HSPlugin.h>
#include <HSPluginSettingInfo.h>
#include <PluginHost.h>
#include <qevent.h>
#include <qeventloop.h>
#include <qobject.h>

#include <stdio.h>

namespace {

void note(const char* text)
{
    fprintf(stdout, "queued-work: %s\n", text);
    fflush(stdout);
}

class Leftover : public QObject
{
public:
    ~Leftover() override { note("leftover destroyed"); }
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        note("leftover's event");
        return true;
    }
};

class QueuedWork : public QObject, public HSPlugin
{
public:
    ~QueuedWork() override
    {
        Leftover* leftover = new Leftover;
        QEventLoop::postEvent(leftover, new QEvent(QEvent::User));
        leftover->deleteLater();
        QEventLoop::postEvent(this, new QEvent(QEvent::User));
        note("plug-in destroyed");
    }
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        note("plug-in's event after it was destroyed");
        return true;
    }
    void activate() override { note("activated"); }
    void suspend() override {}
    void resume() override {}
    QString pluginName() override { return QString::fromLatin1("QueuedWork"); }
    void setFocused(bool) override {}
    QRect pluginRect() override { return QRect(20, 100, 219, 199); }
    void keyPressed(int) override {}
    void keyReleased(int) override {}
    void moveTo(const QPoint&) override {}
    QSize pluginSize() override { return QSize(4, 2); }
    void setEditMode(bool) override {}
    void languageChanged() override {}
};

} // namespace

#define ENTRY_POINT extern "C" __attribute__((visibility("default")))

ENTRY_POINT HSPlugin* createInstance(PluginHost*)
{
    return new QueuedWork;
}
ENTRY_POINT void destroyInstance(HSPlugin* plugin)
{
    delete static_cast<QueuedWork*>(plugin);
}
ENTRY_POINT bool isActivated()
{
    return true;
}
ENTRY_POINT bool isUserRemovable()
{
    return true;
}
ENTRY_POINT HSPluginSettingInfo* getSettingInfo()
{
    return nullptr;
}
