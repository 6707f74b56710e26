/*
 * Splits, joins, filters and sorts lists of strings. Splitting by a character goes through the
 * string version; join() and grep() build new values and leave the list alone, while sort()
 * rewrites it in place.
 */
#include "qstringlist.h"

#include <algorithm>
#include <vector>

QStringList QStringList::split(const QString& sep, const QString& str, bool allowEmptyEntries)
{
    QStringList list;
    if (str.isEmpty())
        return list;
    if (sep.isEmpty()) {
        list.append(str);
        return list;
    }
    int start = 0;
    int pos;
    // With sep "," the text "a,,b" gives "a", then an empty piece at start 2, which only
    // allowEmptyEntries keeps; the tail "b" is taken after the loop.
    while ((pos = str.find(sep, start)) >= 0) {
        if (pos > start || allowEmptyEntries)
            list.append(pos > start ? str.mid(uint(start), uint(pos - start)) : QString::fromLatin1(""));
        start = pos + int(sep.length());
    }
    if (uint(start) < str.length())
        list.append(str.mid(uint(start)));
    else if (allowEmptyEntries)
        list.append(QString::fromLatin1(""));
    return list;
}

QStringList QStringList::split(QChar sep, const QString& str, bool allowEmptyEntries)
{
    return split(QString(sep), str, allowEmptyEntries);
}

QString QStringList::join(const QString& sep) const
{
    QString r;
    bool first = true;
    for (const QString& s : *this) {
        if (!first)
            r += sep;
        r += s;
        first = false;
    }
    return r;
}

QStringList QStringList::grep(const QString& str, bool cs) const
{
    QStringList r;
    for (const QString& s : *this) {
        if (s.find(str, 0, cs) >= 0)
            r.append(s);
    }
    return r;
}

void QStringList::sort()
{
    // std::stable_sort needs random access, which the list's iterators lack, so the strings are
    // sorted in a vector and moved back into the existing nodes.
    std::vector<QString> sorted;
    sorted.reserve(count());
    for (const QString& s : *this)
        sorted.push_back(s);
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a < b; });
    Iterator to = begin();
    for (QString& s : sorted)
        *to++ = std::move(s);
}
