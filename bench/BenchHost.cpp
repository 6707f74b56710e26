/*
 * Hosts the plug-in in one parentless widget, which stays hidden until a rectangle arrives.
 */
#include "BenchHost.h"

#include <qwidget.h>

BenchHost::BenchHost()
    : m_widget(new QWidget(0, "PluginHostWidget"))
{
}

BenchHost::~BenchHost()
{
    delete m_widget;
}

void BenchHost::setPluginRect(const QRect& rect)
{
    m_rect = rect;
    m_widget->setGeometry(rect);
    m_widget->show();
}
