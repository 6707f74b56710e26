/*
 * Runs the stored function when the event loop reports the descriptor readable, and counts the
 * event as handled; with an empty function, QSocketNotifier::event() gets it instead.
 */
#include "framework/DescriptorWatch.h"

#include <qevent.h>

#include <utility>

DescriptorWatch::DescriptorWatch(int descriptor, std::function<void()> onReadable)
    : QSocketNotifier(descriptor, QSocketNotifier::Read)
    , m_onReadable(std::move(onReadable))
{
}

bool DescriptorWatch::event(QEvent* e)
{
    if (e->type() == QEvent::SockAct && m_onReadable) {
        // A copy: the function may delete this watch.
        std::function<void()> handler = m_onReadable;
        handler();
        return true;
    }
    return QSocketNotifier::event(e);
}
