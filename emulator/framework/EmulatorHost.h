#ifndef NUBESKO_EMU_EMULATORHOST_H
#define NUBESKO_EMU_EMULATORHOST_H

#include <PluginHost.h>
#include <qrect.h>

class QWidget;

// The host object the framework lends one plug-in object: a top-level widget of the idle
// screen that takes the plug-in's rectangle. Created hidden; setPluginRect() places and shows
// it. The framework deletes the host (and with it the widget) only after destroyInstance, since
// the plug-in's view is a child of the widget that the plug-in deletes itself.
class EmulatorHost : public PluginHost
{
public:
    EmulatorHost();
    ~EmulatorHost() override;
    EmulatorHost(const EmulatorHost&) = delete;
    EmulatorHost& operator=(const EmulatorHost&) = delete;

    void setPluginRect(const QRect& rect) override;
    QWidget* hostWidget() override { return m_widget; }
    QRect pluginRect() const override { return m_rect; }

private:
    QWidget* m_widget { nullptr };
    QRect m_rect;
};

#endif
