#ifndef PLUGINHOST_H
#define PLUGINHOST_H

#include "qglobal.h"
#include "qrect.h"

class QWidget;

// What the home-screen framework lends a plug-in: a way to say where it sits, and the widget
// it draws on. The framework owns the host and its widget; a plug-in never deletes either.
// The order of the virtual operations is part of the binary interface.
class Q_EXPORT PluginHost
{
public:
    virtual ~PluginHost();

    // The plug-in's place on the idle screen, corners inclusive, in screen coordinates.
    // The framework gives the host widget this geometry.
    virtual void setPluginRect(const QRect& rect) = 0;
    // The widget on which the plug-in's content is shown; its geometry is the plug-in's
    // rectangle once setPluginRect has been called.
    virtual QWidget* hostWidget() = 0;
    // The rectangle last handed to setPluginRect (a null rectangle before that).
    virtual QRect pluginRect() const = 0;
};

#endif
