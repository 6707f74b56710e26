/*
 * Holds the failure flag, event draining and update-line drawing that the benchmarks share;
 * paintUpdateLine sets no font or pen itself, so setUpUpdateLinePainter goes first.
 */
#include "benchsupport.h"

#include <tempdir.h>

#include <ZText.h>
#include <qcolor.h>
#include <qfont.h>
#include <qpainter.h>

#include <qapplication.h>
#include <qeventloop.h>

#include <stdio.h>

namespace {
// Nothing here clears it, so one failure marks the whole run.
bool g_failed = false;
}

void benchFail(benchmark::State& state, const std::string& reason)
{
    g_failed = true;
    // This does not leave the benchmark function; the caller must still return or break.
    state.SkipWithError(reason.c_str());
}

bool benchFailed()
{
    return g_failed;
}

void reportFileFailure(const std::string& message)
{
    fprintf(stderr, "nubesko-bench: %s\n", message.c_str());
    g_failed = true;
}

void deliverPostedEvents()
{
    // The bound only stops a loop that never settles.
    for (int pass = 0; pass < 100 && QEventLoop::instance()->hasPendingEvents(); ++pass)
        QApplication::sendPostedEvents();
}

void setUpUpdateLinePainter(QPainter& painter)
{
    QFont font;
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
}

void paintUpdateLine(QPainter& painter, const char* text, int w, int h)
{
    ZText line(text);
    // Both corners are inclusive, hence the - 1: h = 100 gives rows 86 to 99, 14 in all.
    QRect band(QPoint(0, h - 14), QPoint(w - 1, h - 1));
#if ZSDK_ZTEXT_PAINT_TRAILING_INT
    line.paint(painter, band, false, 4, "...", 2, ZWrapLine::WrapPolicy(1), true, QColor(168, 168, 168), 1);
#else
    line.paint(painter, band, false, 4, "...", 2, ZWrapLine::WrapPolicy(1), true, QColor(168, 168, 168));
#endif
}
