// The raster primitives of the view's paths, at the plug-in's size (200 × 100): the copy of
// a paint event or of the wallpaper region, the source-over draw of a picture with alpha,
// and the update line drawn by the toolkit's text painter as the view draws it.

#include "benchsupport.h"

#include <qcolor.h>
#include <qpaintdevice.h>
#include <qpainter.h>
#include <qpixmap.h>

namespace {

constexpr int W = 200;
constexpr int H = 100;

void BM_BitBltCopy(benchmark::State& state)
{
    QPixmap source(W, H);
    source.fill(QColor(10, 120, 200));
    QPixmap screen(240, 320);
    screen.fill();
    for (auto _ : state) {
        bitBlt(&screen, 20, 90, &source, 0, 0, W, H, Qt::CopyROP, TRUE);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_BitBltCopy);

void BM_DrawPixmapAlpha(benchmark::State& state)
{
    QPixmap source(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            source.setPixel(x, y, qRgba(x, y * 2, 90, (x + y) % 256));
    QPixmap target(W, H);
    target.fill(QColor(200, 200, 200));
    QPainter painter(&target);
    for (auto _ : state) {
        painter.drawPixmap(QPoint(0, 0), source);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_DrawPixmapAlpha);

// As refreshPicture does it: a new ZText, the 14-point default font, the dark pen, the band
// of the bottom 14 rows and the toolkit's shadow.
void BM_DrawUpdateLine(benchmark::State& state)
{
    QPixmap picture(W, H);
    picture.fill();
    QPainter painter(&picture);
    setUpUpdateLinePainter(painter);
    for (auto _ : state) {
        paintUpdateLine(painter, "Update: 14:05:09_12/17/07", W, H);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawUpdateLine);

} // namespace
