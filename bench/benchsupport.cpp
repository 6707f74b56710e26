/*
 * Shared helpers for the benchmarks: failure reporting, scratch directories and files, event
 * delivery and the painting of one text line. The failure flag belongs to the whole process and is
 * not cleared here, so one failure marks the entire run. A painter is prepared once with font and
 * pen before lines are painted with it.
 */
#include "benchsupport.h"

#include <ZText.h>
#include <qcolor.h>
#include <qfont.h>
#include <qpainter.h>

#include <qapplication.h>
#include <qeventloop.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {
bool g_failed = false;
}

void benchFail(benchmark::State& state, const std::string& reason)
{
    g_failed = true;
    state.SkipWithError(reason.c_str());
}

bool benchFailed()
{
    return g_failed;
}

std::string makeTempDir(const char* prefix)
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable copy that ends in a null
    // byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

void removeTree(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

bool writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing first flushes the buffer, so a write error that shows up only then still gives
    // false.
    out.close();
    return bool(out);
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
    // Both corners belong to the rectangle: a height of 100 gives rows 86 to 99.
    QRect band(QPoint(0, h - 14), QPoint(w - 1, h - 1));
#if ZSDK_ZTEXT_PAINT_TRAILING_INT
    line.paint(painter, band, false, 4, "...", 2, ZWrapLine::WrapPolicy(1), true, QColor(168, 168, 168), 1);
#else
    line.paint(painter, band, false, 4, "...", 2, ZWrapLine::WrapPolicy(1), true, QColor(168, 168, 168));
#endif
}
