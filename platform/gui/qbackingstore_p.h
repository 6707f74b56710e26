#ifndef QBACKINGSTORE_P_H
#define QBACKINGSTORE_P_H

// Internal: the pixels of one top-level widget, which it and all its descendants paint into
// and the screen composes.
//
// The store follows the window's size from the moment it is first shown. Its pixels are made
// only when something first paints or reads them: until then the store counts as fully
// transparent, which is what a new store holds anyway, so a window that is shown but not yet
// painted costs no memory, and a window's first paint does not wait behind a clear of a store
// it is about to cover. A resize keeps the pixels that still fit; new ones are transparent.

#include "qglobal.h"
#include "qpaintdevice.h"
#include "qpixmap.h"
#include "qsize.h"

class QBackingStore
{
public:
    // An empty size drops the pixels.
    void setSize(const QSize& size);
    QSize size() const { return m_size; }
    bool isNull() const { return m_size.isEmpty(); }

    // The store's raster, made on first use; a null target while the size is empty.
    // Writing detaches the pixels from any pixmap that shares them.
    // Inline: a widget's every paint operation asks for one.
    QPaintTarget paintTarget()
    {
        materialize();
        return m_pixels.paintTarget();
    }
    QPaintTarget sourceTarget()
    {
        materialize();
        return m_pixels.sourceTarget();
    }

    // What the screen draws: a null pixmap while nothing has touched the pixels, which then
    // are all transparent.
    const QPixmap& pixmap() const { return m_pixels; }

private:
    void materialize()
    {
        if (m_pixels.isNull() && !m_size.isEmpty())
            makePixels();
    }
    void makePixels();

    QSize m_size { 0, 0 };
    QPixmap m_pixels;
};

#endif
