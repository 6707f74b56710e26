#ifndef QAPPLICATION_H
#define QAPPLICATION_H

#include "qevent.h"
#include "qfont.h"
#include "qglobal.h"
#include "qobject.h"
#include "qstring.h"

class QWidget;

// The application object: one per process, reachable as qApp. Its loop functions are the
// event loop's (qeventloop.h); enter_loop() and exit_loop() stack nested loops for modal
// screens, exec() runs the outermost one until exit().
//
// The active window is the topmost visible top-level widget. Keys go to its focus widget, or
// to the window itself when it has none; a widget that ignores a key passes it to its parent,
// up to the window.
class Q_EXPORT QApplication : public QObject
{
    Q_OBJECT
public:
    QApplication(int& argc, char** argv);
    ~QApplication() override;

    int argc() const { return m_argc; }
    char** argv() const { return m_argv; }

    int exec();
    void exit(int code = 0);
    void quit() { exit(0); }
    int enter_loop();
    void exit_loop();
    int loopLevel() const;
    void processEvents();

    static bool sendEvent(QObject* receiver, QEvent* event);
    static void postEvent(QObject* receiver, QEvent* event);
    static void sendPostedEvents(QObject* receiver, int type);
    static void sendPostedEvents();

    // A widget of the screen's size that is never shown.
    static QWidget* desktop();
    static QWidget* activeWindow();
    static QWidget* focusWidget();
    void setMainWidget(QWidget* widget) { m_mainWidget = widget; }
    QWidget* mainWidget() const { return m_mainWidget; }

    // The default font of widgets that have none of their own.
    static QFont font(const QWidget* widget = 0);
    static void setFont(const QFont& font, bool informWidgets = FALSE, const char* className = 0);

    // The text that the loaded language file gives for (context, sourceText); without one,
    // `comment` when it is not null (programs pass the English text there), else sourceText.
    static QString translate(const char* context, const char* sourceText, const char* comment = 0);

    // Stand-in additions.
    //
    // Replaces the language table with the file's (the format: nubesko-emu --help, language files). A file that
    // cannot be read or is malformed leaves the table as it was and returns false, with
    // "FILE:LINE: problem" in *error.
    static bool loadLanguageFile(const QString& path, QString* error = 0);
    static void clearLanguage();

    // Delivers a key press or release (Qt key codes) to the active window through the event
    // filters, as a keyboard would. True when some widget accepted it.
    static bool sendKeyEvent(QEvent::Type type, int key, int ascii = 0, int state = 0,
                             const QString& text = QString::null, bool autoRepeat = FALSE);

private:
    friend class QWidget;
    friend class QScreen;

    // Sends focus-out and focus-in events when the active window changed.
    void activeWindowChanged();
    void widgetDestroyed(QWidget* widget);

    int& m_argc;
    char** m_argv { nullptr };
    QWidget* m_mainWidget { nullptr };
    QWidget* m_desktop { nullptr };
    QWidget* m_lastActive { nullptr };
};

extern Q_EXPORT QApplication* qApp;

#endif
