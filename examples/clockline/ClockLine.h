#ifndef CLOCKLINE_CLOCKLINE_H
#define CLOCKLINE_CLOCKLINE_H

#include <HSPlugin.h>
#include <qobject.h>
#include <qrect.h>

class ClockLineView;
class PluginHost;
class QTimer;

// The plug-in object: a line at the bottom of the idle screen that counts the minutes the
// idle screen has been in front since the plug-in was activated. Suspended, it stops counting;
// a key while it has the focus starts the count again.
class ClockLine : public QObject, public HSPlugin
{
    Q_OBJECT

public:
    ClockLine(PluginHost* host);
    virtual ~ClockLine();

    virtual void activate();
    virtual void suspend();
    virtual void resume();
    virtual QString pluginName();
    virtual void setFocused(bool focused);
    virtual QRect pluginRect();
    virtual void keyPressed(int key);
    virtual void keyReleased(int key);
    virtual void moveTo(const QPoint& topLeft);
    virtual QSize pluginSize();
    virtual void setEditMode(bool editing);
    virtual void languageChanged();

public slots:
    void tick();

private:
    void showCount();

    PluginHost* m_host;
    ClockLineView* m_view;   // a child of the host's widget, which deletes it
    QTimer* m_timer;         // a child of this object
    QRect m_rect;
    int m_minutes;
};

// The name the plug-in goes by: its configuration file, the framework's messages.
#define CLOCKLINE_NAME "Clockline"

#endif
