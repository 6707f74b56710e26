/*
 * Passes construction on to QWidget; the generation-dependent setters ignore their argument.
 */
#include "ZWidget.h"

ZWidget::ZWidget(QWidget* parent, const char* name, WFlags f) : QWidget(parent, name, f) {}

ZWidget::~ZWidget() = default;

#if ZSDK_WIDGET_LANDSCAPE
void ZWidget::setLandScapeFlag(bool) {}

void ZWidget::setOmegaInput(bool) {}
#endif
