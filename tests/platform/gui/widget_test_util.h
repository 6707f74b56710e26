#ifndef WIDGET_TEST_UTIL_H
#define WIDGET_TEST_UTIL_H

#include "qapplication.h"
#include "qevent.h"
#include "qpainter.h"
#include "qscreen_p.h"
#include "qwidget.h"

#include "applicationenvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The colours the widget tests paint with and read back.
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);

// Delivers everything that is queued, as a pass of the event loop would.
inline void flushEvents()
{
    QApplication::sendPostedEvents();
}

// Records what an event filter sees; optionally consumes paint events.
class EventRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Type and rectangle are copied out, as the event is not kept beyond this call.
        types.push_back(int(e->type()));
        if (e->type() == QEvent::Paint) {
            paints.push_back(static_cast<QPaintEvent*>(e)->rect());
            // True ends the delivery, so the widget's own paintEvent is not called.
            return consumePaint;
        }
        return false;
    }
    int count(QEvent::Type t) const
    {
        int n = 0;
        // Each comparison adds 1 or 0.
        for (int x : types)
            n += x == int(t);
        return n;
    }

    std::vector<int> types;
    std::vector<QRect> paints;
    bool consumePaint { false };
};

// A widget that records its handlers and, when `fill` is valid, paints itself in that colour.
class TestWidget : public QWidget
{
public:
    explicit TestWidget(QWidget* parent = 0, WFlags f = 0) : QWidget(parent, 0, f) {}

    QColor fill;
    std::vector<QRect> paints;
    std::vector<QSize> resizes;
    std::vector<QPoint> moves;
    std::vector<int> keys;
    int shows { 0 };
    int hides { 0 };
    int focusIns { 0 };
    int focusOuts { 0 };
    // Decides whether a key stops at this widget or, being ignored, is offered to its parent. It
    // is recorded in either case.
    bool acceptKeys { false };

protected:
    void paintEvent(QPaintEvent* e) override
    {
        paints.push_back(e->rect());
        if (fill.isValid()) {
            QPainter p(this);
            // Fills the whole widget, not just the rectangle of the event.
            p.fillRect(rect(), fill);
        }
    }
    void resizeEvent(QResizeEvent* e) override { resizes.push_back(e->size()); }
    void moveEvent(QMoveEvent* e) override { moves.push_back(e->pos()); }
    void showEvent(QShowEvent*) override { ++shows; }
    void hideEvent(QHideEvent*) override { ++hides; }
    void focusInEvent(QFocusEvent*) override { ++focusIns; }
    void focusOutEvent(QFocusEvent*) override { ++focusOuts; }
    void keyPressEvent(QKeyEvent* e) override
    {
        keys.push_back(e->key());
        if (acceptKeys)
            e->accept();
        else
            e->ignore();
    }
};

// A shown 100x80 window at (10, 20), its events delivered; filled in `windowFill` when that is
// valid. Torn down with what its going posted delivered, so no test sees another's events.
class WindowTest : public ::testing::Test
{
protected:
    explicit WindowTest(const QColor& windowFill = QColor()) : windowFill(windowFill) {}

    void SetUp() override
    {
        window = std::make_unique<TestWidget>();
        window->setGeometry(10, 20, 100, 80);
        window->fill = windowFill;
        window->show();
        flushEvents();
    }
    void TearDown() override
    {
        window.reset();
        flushEvents();
    }

    const QColor windowFill;
    std::unique_ptr<TestWidget> window;
};

#endif
