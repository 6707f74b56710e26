#ifndef NUBESKO_PLUGINVIEW_H
#define NUBESKO_PLUGINVIEW_H

#include <qobject.h>
#include <qpixmap.h>

class QEvent;
class QWidget;

// Draws the weather picture on the host widget that the framework lends.
//
// The view owns no widget. It watches the host widget through an event filter and keeps two
// off-screen pictures: the background (the wallpaper under the host widget with back.png
// over it) and the picture (the background with weather.png and the update line). Files are
// decoded only in the two refresh operations; a paint event is one rectangle copy from the
// picture. The host widget is never erased before painting (NoBackground), so an update does
// not flicker through a blank widget.
class PluginView : public QObject
{
    Q_OBJECT

public:
    PluginView(QWidget* host);
    virtual ~PluginView();

    // Rebuilds the background from the wallpaper and back.png, then the picture.
    void refreshBackground();
    // Rebuilds the picture from the background, weather.png and the status file, and asks the
    // host widget to repaint.
    void refreshPicture();

    virtual bool eventFilter(QObject* watched, QEvent* event);

private:
    QPixmap background;
    QPixmap picture;
    QWidget* host;
    int sizeH;
    int sizeW;
    int showUpdTime;
};

#endif
