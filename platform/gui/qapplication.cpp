/*
 * Forwards the loop and event calls to the one QEventLoop and keeps the process-wide GUI state:
 * default font, desktop widget and language table. The active window is whatever QScreen reports
 * on top, asked anew each time. Key delivery starts at that window's focus widget, while
 * activeWindowChanged() compares the window with m_lastActive to decide who loses and gains focus.
 * The widget pointers kept here are raw, so widgetDestroyed() has to clear them before they
 * dangle.
 */
#include "qapplication.h"

#include "qeventloop.h"
#include "qobject_p.h"
#include "qscreen_p.h"
#include "qtranslator_p.h"
#include "qwidget.h"

QApplication* qApp = nullptr;

namespace {

// A function-local static is built on the first call, so static objects in other translation units
// may use it whatever their initialisation order.
QFont& applicationFont()
{
    static QFont font;
    return font;
}

QWidget*& desktopWidget()
{
    static QWidget* desktop = nullptr;
    return desktop;
}

QTranslator& translator()
{
    static QTranslator t;
    return t;
}

} // namespace

QApplication::QApplication(int& argc, char** argv)
    : QObject(nullptr, "QApplication"), m_argc(argc), m_argv(argv)
{
    Q_ASSERT(!qApp);
    qApp = this;
}

QApplication::~QApplication()
{
    // qApp is still set here, so code that runs while the desktop is being destroyed can reach the
    // application object.
    delete desktopWidget();
    desktopWidget() = nullptr;
    qApp = nullptr;
}

int QApplication::exec()
{
    return QEventLoop::instance()->exec();
}

void QApplication::exit(int code)
{
    QEventLoop::instance()->exit(code);
}

int QApplication::enter_loop()
{
    return QEventLoop::instance()->enterLoop();
}

void QApplication::exit_loop()
{
    QEventLoop::instance()->exitLoop();
}

int QApplication::loopLevel() const
{
    return QEventLoop::instance()->loopLevel();
}

void QApplication::processEvents()
{
    QEventLoop::instance()->processEvents();
}

bool QApplication::sendEvent(QObject* receiver, QEvent* event)
{
    return QEventLoop::sendEvent(receiver, event);
}

void QApplication::postEvent(QObject* receiver, QEvent* event)
{
    QEventLoop::postEvent(receiver, event);
}

void QApplication::sendPostedEvents(QObject* receiver, int type)
{
    QEventLoop::sendPostedEvents(receiver, type);
}

void QApplication::sendPostedEvents()
{
    QEventLoop::sendPostedEvents();
}

QWidget* QApplication::desktop()
{
    // A reference to the static pointer, so the assignment below is kept for later calls. The size
    // is taken from the screen once, at creation.
    QWidget*& d = desktopWidget();
    if (!d) {
        d = new QWidget(nullptr, "desktop", WType_Desktop);
        d->resize(QScreen::instance()->size());
    }
    return d;
}

QWidget* QApplication::activeWindow()
{
    return QScreen::instance()->topWidget();
}

QWidget* QApplication::focusWidget()
{
    QWidget* w = activeWindow();
    return w ? w->m_focusWidget : nullptr;
}

QFont QApplication::font(const QWidget*)
{
    return applicationFont();
}

void QApplication::setFont(const QFont& font, bool, const char*)
{
    applicationFont() = font;
}

QString QApplication::translate(const char* context, const char* sourceText, const char* comment)
{
    QString found;
    if (translator().find(context, sourceText, &found))
        return found;
    if (comment)
        return QString::fromUtf8(comment);
    return QString::fromUtf8(sourceText);
}

bool QApplication::loadLanguageFile(const QString& path, QString* error)
{
    return translator().load(path, error);
}

void QApplication::clearLanguage()
{
    translator().clear();
}

// False means that there was no active window or that each widget up to the window ignored the
// key.
bool QApplication::sendKeyEvent(QEvent::Type type, int key, int ascii, int state, const QString& text,
                                bool autoRepeat)
{
    Q_ASSERT(type == QEvent::KeyPress || type == QEvent::KeyRelease);
    QWidget* window = activeWindow();
    if (!window)
        return false;
    QWidget* w = window->m_focusWidget ? window->m_focusWidget : window;
    QKeyEvent e(type, key, ascii, state, text, autoRepeat);
    // As a keyboard does: an ignored key travels up to the parent, ending at the window.
    while (w) {
        // Taken before delivery because a handler may delete w. The reference is tested before w
        // is used again, and a widget that died handling the key counts as having accepted it.
        QObjectRef ref = QObjectPrivate::ref(w);
        // One event object serves the whole climb, so the ignored state left by the child must be
        // reset for each parent.
        e.accept();
        // A filter that consumes the key leaves it accepted.
        QEventLoop::sendEvent(w, &e);
        if (!*ref || e.isAccepted())
            return true;
        // A top-level widget may itself have a parent; stopping here keeps a window's keys from
        // reaching its owner.
        if (w->isTopLevel())
            break;
        w = w->parentWidget();
    }
    return false;
}

void QApplication::activeWindowChanged()
{
    QWidget* now = activeWindow();
    if (now == m_lastActive)
        return;
    QWidget* old = m_lastActive;
    // Updated before any event goes out: a handler that changes the window stack can re-enter this
    // function, which must then compare with the new window and not send the old one a second
    // focus-out.
    m_lastActive = now;
    // The reason is static state shared by focus events, hence the reset at the end.
    QFocusEvent::setReason(QFocusEvent::ActiveWindow);
    if (old && old->m_focusWidget) {
        QFocusEvent out(QEvent::FocusOut);
        sendEvent(old->m_focusWidget, &out);
    }
    // The handler above may have changed the stack again; only the window on top now counts.
    if (now && now == activeWindow() && now->m_focusWidget) {
        QFocusEvent in(QEvent::FocusIn);
        sendEvent(now->m_focusWidget, &in);
    }
    QFocusEvent::resetReason();
}

void QApplication::widgetDestroyed(QWidget* widget)
{
    // The pointers are compared one by one, as a widget can hold several of these roles. The
    // widget is not dereferenced, since it is already being destroyed.
    if (m_mainWidget == widget)
        m_mainWidget = nullptr;
    if (m_lastActive == widget)
        m_lastActive = nullptr;
    if (desktopWidget() == widget)
        desktopWidget() = nullptr;
}
