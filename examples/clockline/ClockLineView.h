#ifndef CLOCKLINE_CLOCKLINEVIEW_H
#define CLOCKLINE_CLOCKLINEVIEW_H

#include <qstring.h>
#include <qwidget.h>

// The line itself: a dark strip with the text, framed while the plug-in has the idle
// screen's focus and dashed-framed in edit mode.
class ClockLineView : public QWidget
{
public:
    ClockLineView(QWidget* parent);

    void setText(const QString& text);
    void setFocused(bool focused);
    void setEditing(bool editing);

protected:
    virtual void paintEvent(QPaintEvent* e);

private:
    QString m_text;
    bool m_focused;
    bool m_editing;
};

#endif
