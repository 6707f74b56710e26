/*
 * Keeps one picture in a function-local static, built on first use; assigning another leaves its
 * address unchanged.
 */
#include "QWallpaper.h"

#include "qpixmap.h"

namespace {

QPixmap& current()
{
    static QPixmap picture;
    return picture;
}

} // namespace

QPaintDevice* QWallpaper::wallpaper()
{
    QPixmap& p = current();
    return p.isNull() ? nullptr : &p;
}

void QWallpaper::setWallpaper(const QPixmap& picture)
{
    current() = picture;
}

void QWallpaper::clearWallpaper()
{
    current() = QPixmap();
}
