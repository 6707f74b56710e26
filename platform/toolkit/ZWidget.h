#ifndef ZWIDGET_H
#define ZWIDGET_H

#include "qglobal.h"
#include "qwidget.h"
#include "zsdk.h"

// The base of the toolkit's widgets. Later SDK generations gave every toolkit widget virtual
// operations for the phone's landscape mode and its handwriting input; the stand-in has
// neither, so they do nothing, but they are there so that the widgets' virtual tables have
// the shape of their generation.
class Q_EXPORT ZWidget : public QWidget
{
    Q_OBJECT
public:
    ZWidget(QWidget* parent = 0, const char* name = 0, WFlags f = 0);
    ~ZWidget() override;

#if ZSDK_WIDGET_LANDSCAPE
    virtual void setLandScapeFlag(bool landscape);
    virtual void setOmegaInput(bool enable);
#endif
};

#endif
