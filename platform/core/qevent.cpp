/*
 * Keeps the focus reason in one static variable, shared by all focus events until changed.
 */
#include "qevent.h"

QEvent::~QEvent() = default;

static QFocusEvent::Reason s_focusReason = QFocusEvent::Other;

QFocusEvent::Reason QFocusEvent::reason()
{
    return s_focusReason;
}

void QFocusEvent::setReason(Reason reason)
{
    s_focusReason = reason;
}

void QFocusEvent::resetReason()
{
    s_focusReason = Other;
}
