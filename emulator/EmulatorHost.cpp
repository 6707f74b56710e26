/*
 * Owns one parentless widget for the plug-in, placed and shown whenever a rectangle is set.
 */
#include "EmulatorHost.h"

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
}
