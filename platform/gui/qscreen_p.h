#ifndef QSCREEN_P_H
#define QSCREEN_P_H

// Internal: the phone's screen, for the emulator's front ends and the widgets.
//
// The screen keeps every top-level widget in a stacking order (bottom first); show() and
// raise() put a widget on top, lower() at the bottom. compose() paints the desktop background
// (black where there is none or where it does not reach), then the backing store of each
// visible top-level at its position, bottom to top, drawn source-over: pixels of a store that
// nothing has painted are transparent and let what lies below show through. The result is a
// pure function of the stores, the positions and the background, so screenshots can be
// compared pixel for pixel.
//
// changeCount() grows whenever something that compose() reads may have changed (a widget or
// its store was painted, a top-level was shown, hidden, moved, resized, restacked or deleted,
// the background or the size changed), so a front end recomposes only when it differs from
// the value it last saw.

#include "qglobal.h"
#include "qpixmap.h"
#include "qsize.h"

#include <functional>
#include <vector>

class QWidget;

class Q_EXPORT QScreen
{
public:
    static QScreen* instance();

    // 240 × 320 unless set. Setting it also resizes the desktop widget.
    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    void setSize(const QSize& size);

    // Drawn at (0, 0) under every window, unscaled; a null pixmap means none.
    void setBackground(const QPixmap& background);
    const QPixmap& background() const { return m_background; }

    // Visible top-levels, bottom first.
    std::vector<QWidget*> visibleTopLevels() const;
    // The topmost visible top-level: the active window, which gets the keys. Null when none.
    QWidget* topWidget() const;

    // The composed frame; recomposed only when something changed since the last call.
    const QPixmap& compose();
    unsigned long changeCount() const { return m_changes; }
    void markChanged() { ++m_changes; }

    // Told of every paint event a widget is sent, with the area it repaints on the screen
    // (the emulator's paint diagnostics); null for none.
    void setPaintObserver(std::function<void(const QRect& onScreen)> observer) { m_paintObserver = std::move(observer); }
    bool observesPaints() const { return bool(m_paintObserver); }
    void notePaint(const QRect& onScreen)
    {
        if (m_paintObserver)
            m_paintObserver(onScreen);
    }

    // For QWidget: keeping the stacking order.
    void addTopLevel(QWidget* w);
    void removeTopLevel(QWidget* w);
    void raise(QWidget* w);
    void lower(QWidget* w);
    void stackingChanged();

private:
    QScreen() = default;

    QSize m_size { 240, 320 };
    QPixmap m_background;
    QPixmap m_frame;
    std::vector<QWidget*> m_stack;
    unsigned long m_changes { 1 };
    unsigned long m_composedAt { 0 };
    std::function<void(const QRect&)> m_paintObserver;
};

#endif
