#ifndef QOBJECTDEFS_H
#define QOBJECTDEFS_H

#include "qglobal.h"

// The keywords of Qt 2 style classes. A class that declares signals or slots puts Q_OBJECT
// first in its body and has its header run through the meta-object compiler
// (the SDK's nubesko_platform_wrap_moc, or nubesko-moc by hand), which writes the members
// declared here.
// What the generated file contains is described in qmetaobject.h.

class QObject;
class QMetaObject;

#ifndef QT_NO_KEYWORDS
// Signals are protected, as in Qt 2: only the class itself and its subclasses emit them.
#define signals protected
#define slots
#define emit
#endif

// Connection strings carry a one-character code in front of the signature so that connect()
// can tell a slot from a signal and catch a bare signature passed by mistake.
#define QSLOT_CODE   1
#define QSIGNAL_CODE 2
#define SLOT(a)   "1" #a
#define SIGNAL(a) "2" #a

// qt_static_invoke(object, index, args) calls the class's own slot number `index` (its
// position in the class's slot table, base classes not counted); args[0] .. args[n-1] point at
// the arguments. The moc generates it; QMetaObject::invoke() reaches it.
//
// Ends in `private:` so that members after the macro keep a class's default access.
#define Q_OBJECT \
public: \
    static const QMetaObject staticMetaObject; \
    virtual const QMetaObject* metaObject() const; \
    virtual const char* className() const; \
    static void qt_static_invoke(QObject* _o, int _id, void** _a); \
private:

#endif
