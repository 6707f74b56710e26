#ifndef QWIDGET_P_H
#define QWIDGET_P_H

#include "qevent.h"

// The request that QWidget::update() posts. It is not a paint event itself: its delivery
// paints the widget and then its children, which a consumed QPaintEvent could not do. It is
// the platform's own, so it takes the number just below QEvent::User, where applications'
// numbers begin and which no event of the class library uses.
const QEvent::Type QUpdateRequestEventType = QEvent::Type(QEvent::User - 1);

#endif
