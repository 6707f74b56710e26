#ifndef ZHEADER_H
#define ZHEADER_H

#include "ZWidget.h"
#include "qglobal.h"
#include "qstring.h"

// The title bar at the top of a main widget (ZMainWidget), spanning its width.
class Q_EXPORT ZHeader : public ZWidget
{
    Q_OBJECT
public:
    // What the bar looks like. Main widgets take the type in their constructor; settings
    // screens pass 3, the centred title bar.
    enum HEADER_TYPE {
        NO_HEADER = 0,   // no bar: the content starts at the top of the screen
        THIN_HEADER = 1, // a thin coloured strip without text
        TITLE_LEFT = 2,  // a title bar with the title left-aligned
        TITLE_BAR = 3    // a title bar with the title centred, in bold
    };

    ZHeader(HEADER_TYPE type, QWidget* parent, const char* name = 0);
    ~ZHeader() override;

    HEADER_TYPE type() const { return m_type; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // The bar's height for a type; 0 for NO_HEADER. Types outside the enum count as TITLE_BAR.
    static int heightFor(HEADER_TYPE type);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    HEADER_TYPE m_type { TITLE_BAR };
    QString m_title;
};

#endif
