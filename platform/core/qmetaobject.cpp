/*
 * Finds slots and signals by index or signature along the chain of superclasses. Each class holds
 * only its own tables. In a global index the inherited entries come first, so a class's own
 * entries begin at slotOffset() or signalOffset(). activate() turns a local signal index into a
 * global one before handing it to QObjectPrivate, while invoke() takes a local slot index.
 * Signatures are compared byte for byte, so blanks matter unless both sides were normalized alike.
 */
#include "qmetaobject.h"

#include "qobject_p.h"

#include <cstring>

const char* QMetaObject::superClassName() const
{
    return m_superClass ? m_superClass->className() : nullptr;
}

bool QMetaObject::inherits(const char* className) const
{
    if (!className)
        return false;
    for (const QMetaObject* mo = this; mo; mo = mo->m_superClass) {
        if (std::strcmp(mo->m_className, className) == 0)
            return true;
    }
    return false;
}

int QMetaObject::numSlots(bool super) const
{
    return m_slotCount + (super && m_superClass ? m_superClass->numSlots(true) : 0);
}

int QMetaObject::numSignals(bool super) const
{
    return m_signalCount + (super && m_superClass ? m_superClass->numSignals(true) : 0);
}

int QMetaObject::slotOffset() const
{
    return m_superClass ? m_superClass->numSlots(true) : 0;
}

int QMetaObject::signalOffset() const
{
    return m_superClass ? m_superClass->numSignals(true) : 0;
}

const QMetaData* QMetaObject::slot(int index, bool super) const
{
    if (super) {
        const int offset = slotOffset();
        // With five inherited slots, index 6 becomes local slot 1, while index 3 goes to the
        // superclass, which splits it again by its own offset. A negative index travels up to the
        // root class and yields null there.
        if (index < offset)
            return m_superClass ? m_superClass->slot(index, true) : nullptr;
        index -= offset;
    }
    return index >= 0 && index < m_slotCount ? &m_slots[index] : nullptr;
}

const QMetaData* QMetaObject::signal(int index, bool super) const
{
    if (super) {
        const int offset = signalOffset();
        if (index < offset)
            return m_superClass ? m_superClass->signal(index, true) : nullptr;
        index -= offset;
    }
    return index >= 0 && index < m_signalCount ? &m_signals[index] : nullptr;
}

static int findIn(const QMetaData* table, int count, const char* signature)
{
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(table[i].name, signature) == 0)
            return i;
    }
    return -1;
}

int QMetaObject::findSlot(const char* signature, bool super) const
{
    if (!signature)
        return -1;
    // The class's own table is searched before the inherited ones, so a signature declared again
    // in a subclass resolves to the subclass's entry.
    const int local = findIn(m_slots, m_slotCount, signature);
    if (local >= 0)
        return super ? slotOffset() + local : local;
    // The superclass's answer is already a global index, because its entries keep their numbers in
    // every subclass; adding an offset here would count them twice.
    return super && m_superClass ? m_superClass->findSlot(signature, true) : -1;
}

int QMetaObject::findSignal(const char* signature, bool super) const
{
    if (!signature)
        return -1;
    const int local = findIn(m_signals, m_signalCount, signature);
    if (local >= 0)
        return super ? signalOffset() + local : local;
    return super && m_superClass ? m_superClass->findSignal(signature, true) : -1;
}

void QMetaObject::invoke(QObject* object, int localSlot, void** args) const
{
    Q_ASSERT(localSlot >= 0 && localSlot < m_slotCount);
    if (m_invoke)
        m_invoke(object, localSlot, args);
}

void QMetaObject::activate(QObject* sender, const QMetaObject* signalClass, int localSignal, void** args)
{
    QObjectPrivate::activate(sender, signalClass->signalOffset() + localSignal, args);
}

QCString QMetaObject::normalizeSignature(const char* signature)
{
    return QCString(qt_normalizeSignature(signature).c_str());
}

std::string qt_normalizeSignature(const char* text)
{
    std::string out;
    if (!text)
        return out;
    auto isIdent = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    bool pendingBlank = false;
    for (const char* p = text; *p; ++p) {
        if (isBlank(*p)) {
            pendingBlank = true;
            continue;
        }
        // A run of blanks is kept, as one space, only where it separates two identifier
        // characters; without it the words would merge. "f( const  char * )" becomes "f(const
        // char*)". Blanks at the start find an empty result, and those at the end meet no further
        // character, so both vanish.
        if (pendingBlank && !out.empty() && isIdent(out.back()) && isIdent(*p))
            out += ' ';
        pendingBlank = false;
        out += *p;
    }
    return out;
}
