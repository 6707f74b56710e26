#ifndef TOOLKIT_TEST_UTIL_H
#define TOOLKIT_TEST_UTIL_H

#include "qapplication.h"
#include "qevent.h"
#include "qobject.h"
#include "qwidget.h"

#include "applicationenvironment.h"
#include "messagecapture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>

inline void press(int key)
{
    QApplication::sendKeyEvent(QEvent::KeyPress, key, key >= Qt::Key_0 && key <= Qt::Key_9 ? key : 0);
}

// Feeds keys, one per pass of whichever loop is innermost, starting with the next pass: made
// before a dialog's exec(), it types into the dialog's nested loop. Steps may also be actions.
// A loop left with nothing to do ends by itself (virtual clock), so a dialog that ignores the
// keys makes exec() return 0 rather than hang the test.
class KeyFeeder : public QObject
{
public:
    KeyFeeder(std::initializer_list<int> keys)
    {
        for (int k : keys)
            m_steps.push_back([k] { press(k); });
        schedule();
    }
    explicit KeyFeeder(std::deque<std::function<void()>> steps) : m_steps(std::move(steps)) { schedule(); }

    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (!m_steps.empty()) {
            std::function<void()> step = m_steps.front();
            m_steps.pop_front();
            schedule();
            step();
        }
        return true;
    }
    bool done() const { return m_steps.empty(); }

private:
    void schedule()
    {
        if (!m_steps.empty())
            QApplication::postEvent(this, new QEvent(QEvent::User));
    }

    std::deque<std::function<void()>> m_steps;
};

// Fails the test when a loop ran out of things to do: a dialog whose exec() ended that way
// was not closed by its keys, whatever it returned.
class NoStrandedLoop
{
public:
    ~NoStrandedLoop() { EXPECT_FALSE(m_capture.contains("nothing to wait for")) << "a nested loop was stranded"; }

private:
    MessageCapture m_capture;
};

#endif
