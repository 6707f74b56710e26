#ifndef QWIDGET_H
#define QWIDGET_H

#include "qcolor.h"
#include "qfont.h"
#include "qglobal.h"
#include "qnamespace.h"
#include "qobject.h"
#include "qpaintdevice.h"
#include "qpixmap.h"
#include "qpodvector.h"
#include "qpoint.h"
#include "qrect.h"
#include "qsize.h"
#include "qstring.h"
#include "zsdk.h"

class QEvent;
class QPaintEvent;
class QResizeEvent;
class QMoveEvent;
class QKeyEvent;
class QShowEvent;
class QHideEvent;
class QCloseEvent;
class QFocusEvent;
class QLayout;
class QBackingStore;

// A rectangle of the screen that can be painted and receive keys.
//
// Geometry is relative to the parent widget; a top-level widget's geometry is in screen
// coordinates. A top-level widget owns a backing store (inside the platform library), pixels of its
// size: painting on it or on any descendant (QPainter, bitBlt) lands in that store at the
// widget's offset, clipped to the part of the widget that lies inside all its ancestors and,
// while a paint event is being delivered, to that event's rectangle. The screen composes the stores of the
// visible top-levels in stacking order.
//
// Painting: update() posts a request that is delivered by the event loop; further update()s
// before delivery widen the same request to the union of the rectangles, so a burst of them
// paints once. Delivery (and repaint(), which does the same at once) fills the rectangle with
// the background colour unless the background mode is NoBackground, sends one QPaintEvent
// through the event filters to event() and paintEvent(), then paints each visible child that
// intersects the rectangle the same way, in stacking order, so children stay on top. A filter
// that consumes the paint event stops only this widget's own paintEvent().
//
// Visibility follows Qt: a widget is visible when it was shown and every ancestor is visible.
// Children of a widget that is not yet visible appear with it unless hidden explicitly; a
// child created inside an already visible parent stays hidden until show() is called.
//
// Destruction deletes the children first, while this is still a widget; pending events for
// the widget go with it.
class Q_EXPORT QWidget : public QObject, public QPaintDevice
{
    Q_OBJECT
public:
    // Values as Qt 2's: the plug-in passes NoBackground by name, and its value is 2.
    enum BackgroundMode {
        FixedColor, FixedPixmap, NoBackground,
        PaletteForeground, PaletteButton, PaletteLight, PaletteMidlight, PaletteDark, PaletteMid,
        PaletteText, PaletteBrightText, PaletteBase, PaletteBackground, PaletteShadow,
        PaletteHighlight, PaletteHighlightedText, PaletteButtonText, X11ParentRelative
    };
    enum FocusPolicy { NoFocus = 0, TabFocus = 0x1, ClickFocus = 0x2, StrongFocus = 0x3, WheelFocus = 0x7 };

    QWidget(QWidget* parent = 0, const char* name = 0, WFlags f = 0);
    ~QWidget() override;

    bool isWidgetType() const override { return true; }
    WFlags getWFlags() const { return m_flags; }
    bool testWFlags(WFlags f) const { return (m_flags & f) != 0; }
    bool isDesktop() const { return testWFlags(WType_Desktop); }

    // ---- Geometry ---------------------------------------------------------------------------
    const QRect& geometry() const { return m_geometry; }
    QRect frameGeometry() const { return m_geometry; }
    QRect rect() const { return QRect(0, 0, m_geometry.width(), m_geometry.height()); }
    int x() const { return m_geometry.x(); }
    int y() const { return m_geometry.y(); }
    QPoint pos() const { return m_geometry.topLeft(); }
    int width() const { return m_geometry.width(); }
    int height() const { return m_geometry.height(); }
    QSize size() const { return m_geometry.size(); }

    // Positions are kept within ±2^24 and sizes within 0..2^24, so that sums of positions and
    // sizes (a child's place in its window, a rectangle's far edge) cannot overflow; a widget
    // that far out is off every screen anyway.
    virtual void setGeometry(int x, int y, int w, int h);
    virtual void setGeometry(const QRect& r);
    virtual void move(int x, int y);
    void move(const QPoint& p) { move(p.x(), p.y()); }
    virtual void resize(int w, int h);
    void resize(const QSize& s) { resize(s.width(), s.height()); }

    // Sizes given to resize() and setGeometry() are kept within these bounds.
    QSize minimumSize() const { return m_minimumSize; }
    QSize maximumSize() const { return m_maximumSize; }
    void setMinimumSize(int w, int h);
    void setMinimumSize(const QSize& s) { setMinimumSize(s.width(), s.height()); }
    void setMaximumSize(int w, int h);
    void setMaximumSize(const QSize& s) { setMaximumSize(s.width(), s.height()); }
    void setFixedSize(int w, int h);
    void setFixedSize(const QSize& s) { setFixedSize(s.width(), s.height()); }
    void setFixedWidth(int w);
    void setFixedHeight(int h);
    int minimumHeight() const { return m_minimumSize.height(); }
    int maximumHeight() const { return m_maximumSize.height(); }
    // Invalid (-1 × -1) unless a subclass knows better; layouts read it.
    virtual QSize sizeHint() const;

    QPoint mapToGlobal(const QPoint& p) const;
    QPoint mapFromGlobal(const QPoint& p) const;
    QPoint mapToParent(const QPoint& p) const { return p + pos(); }
    QPoint mapFromParent(const QPoint& p) const { return p - pos(); }

    // ---- Tree -------------------------------------------------------------------------------
    QWidget* parentWidget() const;
    QWidget* topLevelWidget() const;
    bool isTopLevel() const { return m_topLevel; }
    // Top-levels move to the top (bottom) of the screen's stack; children within their
    // parent's children, which decides their painting order.
    void raise();
    void lower();
    QLayout* layout() const { return m_layout; }

    // ---- Visibility -------------------------------------------------------------------------
    virtual void show();
    virtual void hide();
    bool isVisible() const { return m_visible; }
    bool isHidden() const { return m_hidden; }
    void setShown(bool shown) { shown ? show() : hide(); }
    // Sends a QCloseEvent; if accepted the widget is hidden, and deleted when it has the
    // WDestructiveClose flag. Closing the application's main widget quits the application.
    bool close(bool alsoDelete = FALSE);

    bool isEnabled() const;
    void setEnabled(bool enable) { m_enabled = enable; }

    // ---- Painting ---------------------------------------------------------------------------
    void update();
    void update(int x, int y, int w, int h);
    void update(const QRect& r);
    void repaint(bool erase = TRUE);
    void repaint(int x, int y, int w, int h, bool erase = TRUE);
    void repaint(const QRect& r, bool erase = TRUE);
    // Fills with the background (colour or tiled pixmap); does nothing under NoBackground.
    void erase();
    void erase(int x, int y, int w, int h);
    void erase(const QRect& r);

    BackgroundMode backgroundMode() const { return m_backgroundMode; }
    virtual void setBackgroundMode(BackgroundMode mode) { m_backgroundMode = mode; }
    // White unless set.
    const QColor& backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(const QColor& color);
    // Tiled from the widget's top-left corner; a null pixmap returns to the colour.
    const QPixmap* backgroundPixmap() const { return m_backgroundPixmap.isNull() ? nullptr : &m_backgroundPixmap; }
    virtual void setBackgroundPixmap(const QPixmap& pixmap);

    // ---- Focus ------------------------------------------------------------------------------
    void setFocus();
    void clearFocus();
    // True when this is the focus widget of the active window.
    bool hasFocus() const;
    // The widget of this window that gets its keys; null when the window itself does.
    QWidget* focusWidget() const;
    FocusPolicy focusPolicy() const { return m_focusPolicy; }
    virtual void setFocusPolicy(FocusPolicy policy) { m_focusPolicy = policy; }
    bool isFocusEnabled() const { return m_focusPolicy != NoFocus; }
    bool isActiveWindow() const;

    // ---- Attributes -------------------------------------------------------------------------
    // The widget's own font if one was set, else its parent's, else the application's.
    QFont font() const;
    virtual void setFont(const QFont& font);
    void unsetFont();
    QString caption() const { return m_caption; }
    virtual void setCaption(const QString& caption) { m_caption = caption; }

#if ZSDK_WIDGET_MIGRATE
    // Moves the widget to another display. The stand-in has one display, so it does nothing.
    virtual void migrate(Qt::DisplayID display);
#endif

    // ---- Paint device -----------------------------------------------------------------------
    int devType() const override { return Widget; }
    QPaintTarget paintTarget() override;
    QPaintTarget sourceTarget() const override;

    bool event(QEvent* e) override;

protected:
    virtual void paintEvent(QPaintEvent* e);
    virtual void resizeEvent(QResizeEvent* e);
    virtual void moveEvent(QMoveEvent* e);
    // The defaults ignore the key, so that it travels on to the parent.
    virtual void keyPressEvent(QKeyEvent* e);
    virtual void keyReleaseEvent(QKeyEvent* e);
    virtual void showEvent(QShowEvent* e);
    virtual void hideEvent(QHideEvent* e);
    // The default accepts.
    virtual void closeEvent(QCloseEvent* e);
    virtual void focusInEvent(QFocusEvent* e);
    virtual void focusOutEvent(QFocusEvent* e);

private:
    friend class QWidgetPrivate;
    friend class QLayout;
    friend class QBoxLayout;
    friend class QScreen;
    friend class QApplication;

    QPaintTarget target(bool forWriting) const;

    QRect m_geometry { 0, 0, 100, 30 };
    QSize m_minimumSize { 0, 0 };
    QSize m_maximumSize { 32767, 32767 };
    WFlags m_flags { 0 };
    bool m_topLevel { false };
    bool m_visible { false };
    bool m_hidden { false };
    bool m_enabled { true };
    bool m_hasFont { false };
    bool m_inDestructor { false };
    BackgroundMode m_backgroundMode { FixedColor };
    FocusPolicy m_focusPolicy { NoFocus };
    QColor m_backgroundColor { 255, 255, 255 };
    QPixmap m_backgroundPixmap;
    QFont m_font;
    QString m_caption;
    QLayout* m_layout { nullptr };
    // The layout that places this widget, if any; told when the widget goes.
    QLayout* m_managedBy { nullptr };
    // Child widgets in stacking order, bottom first: the order they are painted in. Kept apart
    // from the object tree because raising a child must not send child events.
    QPodVector<QWidget*> m_childWidgets;

    // Only used on a top-level: its backing store (none for the desktop) and the descendant
    // that gets its keys.
    QBackingStore* m_store { nullptr };
    QWidget* m_focusWidget { nullptr };

    // While a paint event is delivered: the rectangle painting is clipped to, in this widget's
    // coordinates; null otherwise.
    QRect m_paintClip;
    bool m_painting { false };
};

#endif
