/*
 * Keeps the stacking order of top-level widgets and blends their backing stores into one cached
 * frame. Changes to size, background, order or a store advance a counter, and compose() redraws
 * when that counter differs from the one it noted last time. Order changes also pass through
 * stackingChanged(), which tells the application to look at its active window again.
 */
#include "qscreen_p.h"

#include "qapplication.h"
#include "qbackingstore_p.h"
#include "qpainter.h"
#include "qwidget.h"

#include <algorithm>

QScreen* QScreen::instance()
{
    static QScreen screen;
    return &screen;
}

void QScreen::setSize(const QSize& size)
{
    Q_ASSERT(size.width() > 0 && size.height() > 0);
    if (size == m_size)
        return;
    m_size = size;
    markChanged();
    if (qApp)
        QApplication::desktop()->resize(size);
}

void QScreen::setBackground(const QPixmap& background)
{
    m_background = background;
    markChanged();
}

std::vector<QWidget*> QScreen::visibleTopLevels() const
{
    std::vector<QWidget*> out;
    for (QWidget* w : m_stack)
        if (w->isVisible())
            out.push_back(w);
    return out;
}

QWidget* QScreen::topWidget() const
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

const QPixmap& QScreen::compose()
{
    // The counter starts at 1 and the noted value at 0, so the first call composes.
    if (m_composedAt == m_changes && m_frame.size() == m_size)
        return m_frame;

    if (m_frame.size() != m_size)
        m_frame = QPixmap(m_size.width(), m_size.height());
    m_frame.fill(QColor(0, 0, 0));
    QPainter p(&m_frame);
    // Source-over onto black: whatever the background leaves transparent stays black.
    p.drawPixmap(0, 0, m_background);
    for (QWidget* w : visibleTopLevels())
        p.drawPixmap(w->x(), w->y(), w->m_store->pixmap());
    p.end();
    m_composedAt = m_changes;
    return m_frame;
}

void QScreen::addTopLevel(QWidget* w)
{
    Q_ASSERT(std::find(m_stack.begin(), m_stack.end(), w) == m_stack.end());
    // Nothing is marked as changed here: a new window is hidden until show(), which raises it and
    // thereby announces it.
    m_stack.push_back(w);
}

void QScreen::removeTopLevel(QWidget* w)
{
    auto it = std::find(m_stack.begin(), m_stack.end(), w);
    if (it == m_stack.end())
        return;
    m_stack.erase(it);
    stackingChanged();
}

void QScreen::raise(QWidget* w)
{
    auto it = std::find(m_stack.begin(), m_stack.end(), w);
    if (it == m_stack.end())
        return;
    if (it + 1 != m_stack.end()) {
        m_stack.erase(it);
        m_stack.push_back(w);
    }
    // Runs even when w was on top already, because show() relies on it to announce a window that
    // has just become visible.
    stackingChanged();
}

void QScreen::lower(QWidget* w)
{
    auto it = std::find(m_stack.begin(), m_stack.end(), w);
    if (it == m_stack.end())
        return;
    if (it != m_stack.begin()) {
        m_stack.erase(it);
        m_stack.insert(m_stack.begin(), w);
    }
    stackingChanged();
}

void QScreen::stackingChanged()
{
    markChanged();
    if (qApp)
        qApp->activeWindowChanged();
}
