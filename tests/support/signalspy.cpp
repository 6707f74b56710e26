/*
 * Watches one signal by connecting it to a single slot built at run time with the same signature.
 * The constructor derives the argument types and the slot table from that signature, then
 * connects. On an emission, invoke() hands the raw argument pointers to record(), which copies the
 * values during the call.
 */
#include "signalspy.h"

#include <qcstring.h>
#include <qobject_p.h>
#include <qstring.h>

#include <gtest/gtest.h>

namespace {

std::string normalised(const char* signal)
{
    const QCString n = QMetaObject::normalizeSignature(signal);
    return n.isNull() ? std::string() : std::string(n.data());
}

template <typename T>
std::any copy(void* p) { return std::any(*static_cast<T*>(p)); }

std::any capture(const std::string& type, void* p)
{
    if (type == "int") return copy<int>(p);
    if (type == "uint" || type == "unsigned int") return copy<unsigned int>(p);
    if (type == "bool") return copy<bool>(p);
    if (type == "long") return copy<long>(p);
    if (type == "short") return copy<short>(p);
    if (type == "char") return copy<char>(p);
    if (type == "double") return copy<double>(p);
    if (type == "const char*") return copy<const char*>(p);
    if (type == "QString") return copy<QString>(p);
    if (type == "QCString") return copy<QCString>(p);
    if (type == "QByteArray") return copy<QByteArray>(p);
    // Other pointers are stored as void*, so reading one back takes arg<void*>; const char* has to
    // be matched earlier to keep its type.
    if (!type.empty() && type.back() == '*') return std::any(*static_cast<void**>(p));
    return std::any();
}

} // namespace

// Members build on one another in declaration order: m_slot points into m_signature's buffer, so
// that string must not change afterwards. signal + 1 skips the digit that SIGNAL() puts in front;
// the "1" given to connect() marks a slot.
SignalSpy::SignalSpy(const QObject* sender, const char* signal)
    : m_signature(signal && *signal ? normalised(signal + 1) : std::string()),
      m_types(qt_signatureArgumentTypes(m_signature)),
      m_slot { m_signature.c_str(), QMetaData::Public },
      m_meta("SignalSpy", &QObject::staticMetaObject, &m_slot, 1, nullptr, 0, &SignalSpy::invoke)
{
    m_valid = QObject::connect(sender, signal, this, (std::string("1") + m_signature).c_str());
    if (!m_valid)
        ADD_FAILURE() << "SignalSpy: cannot watch " << (sender ? sender->className() : "(null)")
                      << "::" << (signal ? signal : "(null)");
}

void SignalSpy::invoke(QObject* object, int slot, void** args)
{
    if (slot == 0)
        static_cast<SignalSpy*>(object)->record(args);
}

void SignalSpy::record(void** args)
{
    std::vector<std::any> values;
    for (size_t i = 0; i < m_types.size(); ++i)
        values.push_back(args ? capture(m_types[i], args[i]) : std::any());
    m_calls.push_back(std::move(values));
    // sender() is meaningful only while the slot runs, so its answer is kept now.
    m_senders.push_back(sender());
}
