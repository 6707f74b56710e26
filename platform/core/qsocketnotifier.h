#ifndef QSOCKETNOTIFIER_H
#define QSOCKETNOTIFIER_H

#include "qobject.h"

// Watches a file descriptor in the event loop's poll(2) and emits activated(fd) on each pass
// in which it is ready; Read also fires at end of file or on an error, so that the reader
// sees it. The descriptor is not owned: disable or delete the notifier before closing it.
class Q_EXPORT QSocketNotifier : public QObject
{
    Q_OBJECT
public:
    enum Type { Read, Write, Exception };

    QSocketNotifier(int socket, Type type, QObject* parent = 0, const char* name = 0);
    ~QSocketNotifier();

    int socket() const { return m_socket; }
    Type type() const { return m_type; }
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enable);

    bool event(QEvent* e);

signals:
    void activated(int socket);

private:
    int m_socket;
    Type m_type;
    bool m_enabled { true };
};

#endif
