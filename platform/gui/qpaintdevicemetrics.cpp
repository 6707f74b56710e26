#include "qpaintdevicemetrics.h"

#include "qpixmap.h"
#include "qwidget.h"

QPaintDeviceMetrics::QPaintDeviceMetrics(const QPaintDevice* device)
{
    if (!device)
        return;
    // By the device's type rather than through its raster: asking a widget for its raster
    // would make its window's store.
    switch (device->devType()) {
    case QPaintDevice::Widget: {
        const QWidget* w = static_cast<const QWidget*>(device);
        m_width = w->width();
        m_height = w->height();
        m_depth = 32;
        break;
    }
    case QPaintDevice::Pixmap: {
        const QPixmap* p = static_cast<const QPixmap*>(device);
        m_width = p->width();
        m_height = p->height();
        m_depth = p->depth();
        break;
    }
    default:
        break;
    }
}
