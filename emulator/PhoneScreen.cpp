/*
 * Forwards the emulator's screen calls to the one QScreen instance, which holds the size, the
 * background and the composed frame.
 */
#include "PhoneScreen.h"

#include <QWallpaper.h>
#include <qscreen_p.h>
#include <qsize.h>
#include <qstring.h>

namespace PhoneScreen {

void setSize(int width, int height)
{
    QScreen::instance()->setSize(QSize(width, height));
}

int width()
{
    return QScreen::instance()->width();
}

int height()
{
    return QScreen::instance()->height();
}

void setWallpaper(const QPixmap& wallpaper)
{
    QScreen::instance()->setBackground(wallpaper);
    QWallpaper::setWallpaper(wallpaper);
}

const QPixmap& frame()
{
    return QScreen::instance()->compose();
}

unsigned long changeCount()
{
    return QScreen::instance()->changeCount();
}

bool saveScreenshot(const std::string& path, std::string* error)
{
    // The path is decoded in the locale's encoding, and going through frame() brings pending
    // changes into the picture.
    if (!frame().save(QString::fromLocal8Bit(path.c_str()), "PNG")) {
        *error = "cannot write the screenshot " + path;
        return false;
    }
    return true;
}

} // namespace PhoneScreen
