#ifndef QSTRINGLIST_H
#define QSTRINGLIST_H

#include "qglobal.h"
#include "qstring.h"
#include "qvaluelist.h"

class Q_EXPORT QStringList : public QValueList<QString>
{
public:
    QStringList() = default;
    QStringList(const QValueList<QString>& l) : QValueList<QString>(l) {}
    QStringList(const QString& s) { append(s); }
    QStringList(const char* s) { append(QString(s)); }
    QStringList(std::initializer_list<QString> init) : QValueList<QString>(init) {}

    // The pieces of str between occurrences of sep. Empty pieces are dropped unless
    // allowEmptyEntries; an empty sep splits nothing (the whole of a non-empty str).
    static QStringList split(const QString& sep, const QString& str, bool allowEmptyEntries = FALSE);
    static QStringList split(QChar sep, const QString& str, bool allowEmptyEntries = FALSE);
    static QStringList split(char sep, const QString& str, bool allowEmptyEntries = FALSE)
    {
        return split(QChar(sep), str, allowEmptyEntries);
    }

    // An empty list joins to the null string.
    QString join(const QString& sep) const;
    QStringList grep(const QString& str, bool cs = TRUE) const;
    void sort();

    QStringList& operator<<(const QString& s) { append(s); return *this; }
};

#endif
