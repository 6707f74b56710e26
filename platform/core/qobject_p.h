#ifndef QOBJECT_P_H
#define QOBJECT_P_H

#include "qobject.h"
#include "qobjectref.h"
#include "qshared.h"

#include <string>
#include <vector>

class QMetaObject;

// One signal connection. Shared by the sender's and the receiver's lists and by every
// emission in progress, so that an emission can tell, after each call, whether the connection
// (or either end) went away meanwhile.
struct QConnection : QShared
{
    QObject* sender { nullptr };
    int signal { -1 };                              // global signal index in the sender
    QObject* receiver { nullptr };
    const QMetaObject* memberClass { nullptr };     // class whose table holds the member
    int member { -1 };                              // local index in that table
    bool memberIsSignal { false };
    bool connected { true };                        // false once disconnected or an end died
    bool receiverAlive { true };
};

// Counted plainly (see QShared): connections, like their objects, belong to the UI's thread.
typedef QRefPtr<QConnection> QConnectionPtr;

class QObjectPrivate
{
public:
    explicit QObjectPrivate(QObject* q) : q(q) {}

    static QObjectPrivate* get(const QObject* o) { return o->m_d; }
    static QObjectRef ref(const QObject* o) { return QObjectRef(o->m_d->selfCell()); }

    // Clears the object's weak references; once cleared, a new reference reads null too.
    void clearRefs()
    {
        beingDestroyed = true;
        if (self)
            self->object = nullptr;
    }

    // Emits global signal `signal` of `sender`.
    static void activate(QObject* sender, int signal, void** args);

    QObject* q;
    // Made on the first reference: most objects never get one. The object holds one count.
    QRefPtr<QObjectRef::Cell> self;
    std::vector<QConnectionPtr> outgoing;
    std::vector<QConnectionPtr> incoming;
    std::vector<QObject*> filters;       // installed on this object, oldest first
    std::vector<QObject*> filtering;     // objects this one filters
    const QObject* currentSender { nullptr };
    bool beingDestroyed { false };
    bool deletingChildren { false };
    bool deferredDeletePending { false };

private:
    const QRefPtr<QObjectRef::Cell>& selfCell()
    {
        if (!self) {
            self = QRefPtr<QObjectRef::Cell>(new QObjectRef::Cell);
            self->object = beingDestroyed ? nullptr : q;
        }
        return self;
    }
};

// The normalised form of a signature (see QMetaObject::normalizeSignature).
std::string qt_normalizeSignature(const char* signature);
// The argument types of a normalised signature, each reduced so that `T`, `T&` and
// `const T&` compare equal (all are passed as a pointer to a T).
std::vector<std::string> qt_signatureArgumentTypes(const std::string& signature);

#endif
