// The raster primitives of the view's paths, at the plug-in's size (200 × 100): the copy of
// a paint event or of the wallpaper region, the source-over draw of a picture with alpha,
// and the update line drawn by the toolkit's text painter as the view draws it. Then the
// parts of a small paint event, each alone: its delivery, and its copy into a window.

#include "benchsupport.h"

#include <qcolor.h>
#include <qevent.h>
#include <qraster_p.h>
#include <qpaintdevice.h>
#include <qpainter.h>
#include <qpixmap.h>
#include <qwidget.h>

#include <vector>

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

// A shown 200 × 100 window whose paint events are answered by a filter, as the view's are,
// with a copy of the exposed rectangle from a picture or with nothing at all.
class PaintedWindow : public QObject
{
public:
    explicit PaintedWindow(bool copies) : m_copies(copies), m_picture(W, H)
    {
        m_picture.fill(QColor(10, 120, 200));
        m_window.setGeometry(20, 90, W, H);
        m_window.setBackgroundMode(QWidget::NoBackground);
        m_window.installEventFilter(this);
        m_window.show();
        m_window.repaint(FALSE);
    }
    QWidget* window() { return &m_window; }
    QPixmap* picture() { return &m_picture; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (m_copies) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            bitBlt(&m_window, r.x(), r.y(), &m_picture, r.x(), r.y(), r.width(), r.height(), Qt::CopyROP, TRUE);
        }
        return true;
    }

private:
    bool m_copies;
    QPixmap m_picture;
    QWidget m_window { nullptr, "PaintedWindow" };
};

const QRect Exposed((W - 20) / 2, (H - 20) / 2, 20, 20);

// repaint() of the 20 × 20 rectangle through to a filter that draws nothing: what the
// toolkit's delivery of a paint event costs.
void BM_PaintDelivery(benchmark::State& state)
{
    PaintedWindow painted(false);
    for (auto _ : state)
        painted.window()->repaint(Exposed, FALSE);
}
BENCHMARK(BM_PaintDelivery);

// bitBlt of the 20 × 20 rectangle from the picture into the window, outside a paint event,
// and into a pixmap: the copy's own cost, with the targets' look-up and the clipping.
void BM_BitBltSmall(benchmark::State& state)
{
    PaintedWindow painted(false);
    QPixmap pixmap(W, H);
    pixmap.fill();
    QPaintDevice* target = state.range(0) ? static_cast<QPaintDevice*>(painted.window()) : &pixmap;
    for (auto _ : state) {
        bitBlt(target, Exposed.x(), Exposed.y(), painted.picture(), Exposed.x(), Exposed.y(), 20, 20, Qt::CopyROP,
               TRUE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BitBltSmall)->ArgName("window")->Arg(0)->Arg(1);

// The platform's own row copy of the 20 × 20 rectangle between two 200-pixel-wide rasters,
// without bitBlt: the same rows as BM_FloorPaintRows, copied the platform's way.
void BM_CopyRectSmall(benchmark::State& state)
{
    std::vector<QRgb> picture(size_t(W) * H, 0xff405060u), store(picture.size());
    const size_t at = size_t(Exposed.y()) * W + size_t(Exposed.x());
    for (auto _ : state) {
        QRaster::copyRect(store.data() + at, W, picture.data() + at, W, 20, 20);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyRectSmall);

// The whole small paint on the same window: delivery, then the filter's copy.
void BM_PaintSmall(benchmark::State& state)
{
    PaintedWindow painted(true);
    for (auto _ : state)
        painted.window()->repaint(Exposed, FALSE);
}
BENCHMARK(BM_PaintSmall);

} // namespace
