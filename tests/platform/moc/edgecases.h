#ifndef EDGECASES_H
#define EDGECASES_H

// Golden input for the meta-object compiler: the declaration forms it must read. Compiled
// and exercised by test_moc_runtime as well, so everything here must stay valid C++.

#include <qobject.h>
#include <qcstring.h>

#define EDGE_EXPORT __attribute__((visibility("default")))

template<class T>
class QValueList
{
public:
    void append(const T& v) { m_last = v; ++m_count; }
    int count() const { return m_count; }
    T m_last {};
    int m_count { 0 };
};

typedef QValueList<QValueList<int> > IntTable;

class Plain
{
public:
    virtual ~Plain() {}
public slots: // not a Q_OBJECT class: ignored
    void ignored(int) {}
};

namespace Edge {

class EDGE_EXPORT Widgetish : public QObject, public Plain
{
    Q_OBJECT

    enum Mode { Off, On = 2 };
    struct Hidden {
        void notASlot();
    };
    class Nested : public QObject
    {
    public slots:
        void alsoNotASlot();
    };

public:
    Widgetish(QObject* parent = 0)
        : QObject(parent, "edge")
    {
    }

    QCString m_log;
    int m_sum { 0 };
    IntTable m_table;
    QValueList<int> m_list;

#if 0
    // Not evaluated: the moc sees what is in here.
#endif

public slots:
    /* block comment before a slot */ void appendText( const char *text , int repeat = 1 ) // trailing
    {
        for (int i = 0; i < repeat; ++i)
            m_log += text;
        m_log += "}"; // a brace in a literal
    }
    virtual void setList(const QValueList<int>& list,
                         unsigned
                         int   weight = sizeof(int) * (2 + 3))
    {
        m_list = list;
        m_sum += int(weight);
    }
    void setTable(IntTable table, QValueList<QValueList<int> >* out = 0) { m_table = table; (void)out; }
    int compute(int a, int b = int(1), char sep = ',') const { return a + b + sep; }
    inline void clear() { m_log = ""; m_sum = 0; }
    void withDefaultCall(const QCString& c = QCString("a,b"), long   long n = (1 < 2)) { m_log = c; m_sum = int(n); }
    void fromPointer(const QObject * const object, unsigned char byte);
    void note(const char* text) { m_log += text; }
    void add(int a, int b) { m_sum += a * b; }
    void storeList(const QValueList<int>& list) { m_list = list; }
    void bareSlots(void) { m_log += "bare"; }

signals:
    void listChanged(const QValueList<int>&);
    void computed(int value, int
                  extra);
    void constSignal(const char*) const;

protected:
    void notInTable(int);

private slots:
    void secret();

public:
    void afterSections(int) {}
};

}

class SignalsOnly : public QObject
{
    Q_OBJECT
signals:
    void pinged();
};

#endif
