#ifndef NUBESKO_MYPLUGINCLASS_H
#define NUBESKO_MYPLUGINCLASS_H

#include <HSPlugin.h>
#include <qcstring.h>
#include <qobject.h>
#include <qrect.h>

class PluginHost;
class PluginView;
class QTimer;

// The plug-in object the framework creates through createInstance. Construction reads the
// options and fixes the rectangle; nothing is shown, fetched or listened to until the
// framework calls activate(). The framework sees only the HSPlugin part.
class MyPluginClass : public QObject, public HSPlugin
{
    Q_OBJECT

public:
    MyPluginClass(PluginHost* host);
    virtual ~MyPluginClass();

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
    void slotSystemMessage(const QCString& message, const QByteArray& data);
    void timerEvent();

private:
    void fetchWeather();
    void listenTo(const char* channel);

    PluginHost* host;
    QRect rectangle;
    PluginView* view;
    int UPDonluwiev;
    QTimer* updateTimer;
    int updateInterval;
};

#endif
