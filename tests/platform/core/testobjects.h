#ifndef NUBESKO_TEST_TESTOBJECTS_H
#define NUBESKO_TEST_TESTOBJECTS_H

#include <qcstring.h>
#include <qobject.h>
#include <qstring.h>

#include <functional>
#include <string>
#include <vector>

// Q_OBJECT classes for the object-model tests: an emitter with signals of several argument
// forms, and a receiver (plus a subclass, for two-level class checks) that records its slot
// calls and can run a hook inside a slot (to delete or disconnect during an emission).

class Emitter : public QObject
{
    Q_OBJECT
public:
    Emitter(QObject* parent = 0, const char* name = 0) : QObject(parent, name) {}

    void emitPing() { emit ping(); }
    void emitValue(int v) { emit valueChanged(v); }
    void emitText(const QString& t) { emit textChanged(t); }
    void emitPair(const QCString& msg, const QByteArray& data) { emit pair(msg, data); }

signals:
    void ping();
    void valueChanged(int value);
    void textChanged(const QString& text);
    void pair(const QCString& msg, const QByteArray& data);
};

class Receiver : public QObject
{
    Q_OBJECT
public:
    Receiver(QObject* parent = 0, const char* name = 0) : QObject(parent, name) {}

    int m_calls { 0 };
    int m_value { -1 };
    QString m_text;
    QCString m_msg;
    QByteArray m_data;
    const QObject* m_lastSender { nullptr };
    std::function<void()> m_hook;              // run inside every slot, after recording
    std::vector<std::string>* m_log { nullptr }; // shared call log: "<name>:<slot>"
    bool m_deleteSelf { false };                // delete this at the end of the next slot call

    void emitRelayed() { emit relayed(); }

public slots:
    void onPing() { note("onPing"); }
    void onValue(int v) { m_value = v; note("onValue"); }
    void onText(const QString& t) { m_text = t; note("onText"); }
    void onPair(const QCString& msg, const QByteArray& data) { m_msg = msg; m_data = data; note("onPair"); }
    void onMsgOnly(const QCString& msg) { m_msg = msg; note("onMsgOnly"); }

protected slots:
    void onProtected() { note("onProtected"); }

private slots:
    void onPrivate() { note("onPrivate"); }

signals:
    void relayed();

private:
    void note(const char* slot)
    {
        ++m_calls;
        m_lastSender = sender();
        if (m_log)
            m_log->push_back(std::string(name()) + ":" + slot);
        if (m_hook)
            m_hook();
        if (m_deleteSelf)
            delete this;
    }
};

class SubReceiver : public Receiver
{
    Q_OBJECT
public:
    SubReceiver(QObject* parent = 0, const char* name = 0) : Receiver(parent, name) {}
    int m_extra { 0 };

public slots:
    void onExtra() { ++m_extra; }
};

#endif
