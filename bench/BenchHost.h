#ifndef NUBESKO_BENCH_BENCHHOST_H
#define NUBESKO_BENCH_BENCHHOST_H

#include <PluginHost.h>
#include <qrect.h>

class QWidget;

// The framework's host object, reduced to what the plug-in uses: a top-level widget that
// takes the plug-in's rectangle and is shown.
class BenchHost : public PluginHost
{
public:
    BenchHost();
    ~BenchHost() override;
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;

    void setPluginRect(const QRect& rect) override;
    QWidget* hostWidget() override { return m_widget; }
    QRect pluginRect() const override { return m_rect; }

private:
    QWidget* m_widget { nullptr };
    QRect m_rect;
};

#endif
