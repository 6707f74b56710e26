#include "framework/EmulatorHost.h"

#include <qwidget.h>

EmulatorHost::EmulatorHost()
    : m_widget(new QWidget(0, "PluginHostWidget"))
{
}

EmulatorHost::~EmulatorHost()
{
    delete m_widget;
}

void EmulatorHost::setPluginRect(const QRect& rect)
{
    m_rect = rect;
    m_widget->setGeometry(rect);
    m_widget->show();
    // The plug-in's place is part of the idle screen, under every other window: a plug-in
    // object created while the settings screen is open must not cover it or take its keys.
    m_widget->lower();
}
