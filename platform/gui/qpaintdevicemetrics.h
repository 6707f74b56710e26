#ifndef QPAINTDEVICEMETRICS_H
#define QPAINTDEVICEMETRICS_H

#include "qglobal.h"

class QPaintDevice;

// The size and depth of any paint device, for code that holds it only as a QPaintDevice (the
// wallpaper, for one). A null device measures 0 × 0.
class Q_EXPORT QPaintDeviceMetrics
{
public:
    explicit QPaintDeviceMetrics(const QPaintDevice* device);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int depth() const { return m_depth; }

private:
    int m_width { 0 };
    int m_height { 0 };
    int m_depth { 0 };
};

#endif
