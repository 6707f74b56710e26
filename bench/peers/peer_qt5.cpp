// The Qt 5 peer: a QWidget that paints a cached QPixmap, composed with QPainter's source-over
// from the PNG files as QImage decodes them, and the update line drawn with its shadow
// straight onto the picture. The platform plug-in is "offscreen" unless QT_QPA_PLATFORM says
// otherwise: the widget paints into its backing store as on a screen, without a display.

#include "peers.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <stdlib.h>

#include <filesystem>

namespace {

class PictureWidget : public QWidget
{
public:
    QPixmap background;
    QPixmap picture;
    QPixmap wallpaper;
    QString weatherPath;
    QString overlayPath;
    QFont font;
    int baseline { 0 };
    long paints { 0 };

    void refreshBackground()
    {
        background = wallpaper.copy();
        QPainter painter(&background);
        painter.drawImage(0, 0, QImage(overlayPath));
        painter.end();
        refreshPicture();
    }

    void refreshPicture()
    {
        picture = background;
        QPainter painter(&picture);
        painter.drawImage(0, 0, QImage(weatherPath));
        painter.setFont(font);
        painter.setPen(QColor(168, 168, 168));
        painter.drawText(4 + 1, baseline + 1, QString::fromLatin1(kPeerUpdateLine));
        painter.setPen(QColor(20, 20, 20));
        painter.drawText(4, baseline, QString::fromLatin1(kPeerUpdateLine));
        painter.end();
        repaint();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QPainter painter(this);
        painter.drawPixmap(event->rect(), picture, event->rect());
    }
};

class Qt5Peer : public Peer
{
public:
    Qt5Peer(int* argc, char** argv)
    {
        if (!getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt wants a runtime directory of the user's own. mkdtemp makes a fresh one (0700, a
        // name nobody could take first), removed again with the peer: where no private /tmp
        // could be had, the shared one keeps nothing of the run.
        if (!getenv("XDG_RUNTIME_DIR")) {
            char dir[] = "/tmp/nubesko-peers-runtime-XXXXXX";
            if (mkdtemp(dir)) {
                m_runtimeDir = dir;
                setenv("XDG_RUNTIME_DIR", dir, 1);
            }
        }
        m_app.reset(new QApplication(*argc, argv));
    }

    ~Qt5Peer() override
    {
        m_widget.reset();
        m_app.reset();
        if (!m_runtimeDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_runtimeDir, ignored);
        }
    }

    bool prepare(int w, int h, const std::string& dir, std::string* error) override
    {
        m_widget.reset(new PictureWidget);
        PictureWidget& widget = *m_widget;
        const QString d = QString::fromStdString(dir);
        widget.weatherPath = d + "/weather.png";
        widget.overlayPath = d + "/back.png";
        widget.wallpaper = QPixmap(d + "/wallpaper.png");
        if (widget.wallpaper.size() != QSize(w, h)) {
            *error = "Qt 5: cannot load " + dir + "/wallpaper.png";
            return false;
        }
        // The update line's band is the bottom 14 rows, as the view's: the largest size from
        // 14 pixels down whose line fits it, chosen once as a developer would.
        const QString text = QString::fromLatin1(kPeerUpdateLine);
        widget.font = QFont("DejaVu Sans");
        for (int size = 14; size >= 6; --size) {
            widget.font.setPixelSize(size);
            const QFontMetrics metrics(widget.font);
            if (metrics.height() <= 14 && metrics.horizontalAdvance(text) <= w - 8) {
                widget.baseline = h - 14 + (14 - metrics.height()) / 2 + metrics.ascent();
                break;
            }
        }
        widget.setAttribute(Qt::WA_OpaquePaintEvent);
        widget.setAttribute(Qt::WA_NoSystemBackground);
        widget.resize(w, h);
        widget.show();
        QApplication::processEvents();
        widget.refreshBackground();
        const QRgb sun = widget.picture.toImage().pixel(w * 3 / 10, h * 45 / 100);
        if (widget.paints == 0 || sun != qRgb(255, 200, 0)) {
            *error = "Qt 5: the refresh did not paint the picture";
            return false;
        }
        return true;
    }

    void run(PeerOperation operation, int x, int y, int w, int h) override
    {
        switch (operation) {
        case PeerOperation::Paint:
            m_widget->repaint(x, y, w, h);
            break;
        case PeerOperation::RefreshPicture:
            m_widget->refreshPicture();
            break;
        case PeerOperation::RefreshBackground:
            m_widget->refreshBackground();
            break;
        }
    }

private:
    std::string m_runtimeDir;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<PictureWidget> m_widget;
};

} // namespace

std::unique_ptr<Peer> makeQt5Peer(int* argc, char** argv)
{
    return std::make_unique<Qt5Peer>(argc, argv);
}
