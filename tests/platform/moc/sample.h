#ifndef SAMPLE_H
#define SAMPLE_H

#include <qobject.h>
#include <qstring.h>
#include <qcstring.h>

// Golden input for the meta-object compiler: a QObject subclass with signals and slots of
// every access, and a subclass that also derives from a plain class.

class Sender : public QObject
{
    Q_OBJECT
public:
    Sender(QObject* parent = 0, const char* name = 0) : QObject(parent, name) {}

    void fire(int v) { emit valueChanged(v); }

    int m_value { 0 };
    QString m_text;
    int m_resets { 0 };
    int m_messages { 0 };

public slots:
    void setValue(int value) { m_value = value; }
    void setText( const QString & text ) { m_text = text; }
    void setLimits(unsigned int low, unsigned  int high = 10) { m_value = int(low + high); }

protected slots:
    void reset() { ++m_resets; }

signals:
    void valueChanged(int);
    void textChanged(const QString &text);
    void message(const QCString& msg, const QByteArray& data);
    void done();

private slots:
    // Adds the byte count plus one, so even an empty array leaves a trace: three bytes add 4.
    void onMessage(const QCString &, const QByteArray & data) { m_messages += int(data.size()) + 1; }
    void attach(QObject* other) { if (other) ++m_messages; }
};

class Mixin
{
public:
    virtual ~Mixin() {}
    int m_mixed { 7 };
};

class Derived : public Sender, public Mixin
{
    Q_OBJECT
public:
    Derived(QObject* parent = 0) : Sender(parent, "derived") {}

    int m_steps { 0 };
    QString m_label;

signals:
    void finished(bool ok);

public slots:
    void start() { emit finished(true); }

protected slots:
    virtual void step(int count, const QString& label) { m_steps += count; m_label = label; }
};

// Slots without arguments only: its generated code never reads the arguments' array, and
// must still build under -Wextra -Werror (this test's moc output is compiled so).
class Ticker : public QObject
{
    Q_OBJECT
public:
    Ticker(QObject* parent = 0) : QObject(parent, "ticker") {}
    int m_ticks { 0 };

public slots:
    void tick() { ++m_ticks; }
    void reset() { m_ticks = 0; }
};

#endif
