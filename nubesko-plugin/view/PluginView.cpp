#include "PluginView.h"

#include "DataFiles.h"
#include "PluginConfig.h"
#include "viewcalls.h"

#include <QWallpaper.h>
#include <SETUP_SET_Manager.h>
#include <ZText.h>
#include <qevent.h>
#include <qfont.h>
#include <qpaintdevicemetrics.h>
#include <qpainter.h>
#include <qwidget.h>

#include <stdio.h>

PluginView::PluginView(QWidget* host)
    : QObject(host, 0)
    , host(host)
    , sizeH(0)
    , sizeW(0)
    , showUpdTime(0)
{
    fprintf(stderr, "\033[01;31mDebug: \033[0mPluginView::PluginView\n");

    SETUP_SET_Manager settings(configFilePath(), false);
    settings.getSettingInfo(configGroup(), "ShowUpdTime", showUpdTime, 1);

    host->installEventFilter(this);
    host->setBackgroundMode(QWidget::NoBackground);
}

PluginView::~PluginView()
{
    // The framework deletes the plug-in, and with it the view, before the host widget. The
    // widget keeps the NoBackground mode, which is harmless for a widget nobody paints any more.
    host->removeEventFilter(this);
}

void PluginView::refreshBackground()
{
    int w = host->width();
    int h = host->height();
    background.resize(w, h);
    QPaintDevice* wallpaper = QWallpaper::wallpaper();
    QPoint corner = host->mapToGlobal(QPoint(0, 0));
    // The part of the background that the wallpaper covers, in the background's coordinates;
    // the copy replaces those pixels, so only the rest is made white.
    QRect covered;
    if (wallpaper) {
        QPaintDeviceMetrics metrics(wallpaper);
        covered = QRect(-corner.x(), -corner.y(), metrics.width(), metrics.height()) & QRect(0, 0, w, h);
    }
    QColor white(255, 255, 255);
    if (covered.isEmpty()) {
        background.fill(white);
    } else {
        QPainter painter(&background);
        painter.fillRect(0, 0, w, covered.top(), white);
        painter.fillRect(0, covered.bottom() + 1, w, h - covered.bottom() - 1, white);
        painter.fillRect(0, covered.top(), covered.left(), covered.height(), white);
        painter.fillRect(covered.right() + 1, covered.top(), w - covered.right() - 1, covered.height(), white);
        painter.end();
        bitBlt(&background, 0, 0, wallpaper, corner.x(), corner.y(), w, h, Qt::CopyROP, true);
    }

    {
        // The decoded overlay goes before refreshPicture decodes the weather picture, so that
        // the two are never in memory at once.
        QPainter painter(&background);
        QPixmap overlay;
        overlay.load(backgroundOverlayPath(), 0, QPixmap::Auto);
        painter.drawPixmap(QPoint(0, 0), overlay);
        painter.end();
    }

    refreshPicture();
}

void PluginView::refreshPicture()
{
    // The pixmap is shared until the painter writes to it: the background stays as it is, so
    // every refresh starts again from it and never draws the line over an earlier one.
    picture = background;

    QPainter painter(&picture);
    {
        // Decoded before the painter's first write copies the background, so that the
        // decoder's working memory is gone before the copy is made, and freed right after the
        // blend: no more than two pictures and the background are ever held at once.
        QPixmap weather;
        weather.load(weatherPicturePath(), 0, QPixmap::Auto);
        painter.drawPixmap(QPoint(0, 0), weather);
    }

    if (showUpdTime) {
        QString line = readStatusLine();
        ZText text("Update: " + line);
        QFont font;
        font.setPointSize(14);
        painter.setFont(font);

        SETUP_SET_Manager settings(configFilePath(), false);
        const QString group = configGroup();
        settings.getSettingInfo(group, "SizeW", sizeW, 200);
        settings.getSettingInfo(group, "SizeH", sizeH, 100);

        painter.setPen(QColor(20, 20, 20));
        // The bottom 14 rows of the configured area, its full width; with SizeH below 14 the
        // band starts above the picture and still ends on row SizeH - 1.
        QRect band(QPoint(0, sizeH - 14), QPoint(sizeW - 1, sizeH - 1));
        paintUpdateLine(text, painter, band);
    }
    painter.end();

    host->update();
}

bool PluginView::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QRect exposed = static_cast<QPaintEvent*>(event)->rect();
        bitBlt(host, exposed.x(), exposed.y(), &picture, exposed.x(), exposed.y(), exposed.width(), exposed.height(),
               Qt::CopyROP, true);
        return true;
    }
    case QEvent::Resize:
        refreshBackground();
        return false;
    default:
        return false;
    }
}
