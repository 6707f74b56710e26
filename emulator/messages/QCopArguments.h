#ifndef NUBESKO_EMU_QCOPARGUMENTS_H
#define NUBESKO_EMU_QCOPARGUMENTS_H

#include <qcstring.h>
#include <qdatastream.h>

#include <string>
#include <vector>

// The data of one QCop message as a user spells it to the qcop tool or to the script's qcop
// command: data options first, each appended in the order given ("--hex HEX": those bytes as
// they stand; "--qstring TEXT": a QDataStream QString), then the ARGs that MESSAGE's argument
// list names, each written with QDataStream as the type at its position (QString, QCString,
// int, bool; "name(QString,int)" takes two, "name" and "name()" none). Text is UTF-8.
//
// Needs only the core, so that the qcop tool builds without the other layers.
class QCopArguments
{
public:
    QCopArguments() = default;
    QCopArguments(const QCopArguments&) = delete;
    QCopArguments& operator=(const QCopArguments&) = delete;

    static bool isDataOption(const std::string& word);
    // False with `error` set for an option that is not a data option or a value that does not
    // fit it; nothing is appended then.
    bool addDataOption(const std::string& option, const std::string& value, std::string* error);
    // False with `error` set when MESSAGE is not of the form name or name(type,...), the count
    // of `values` differs from its argument list's, or a value does not fit its type; the data
    // may then hold some of the values.
    bool addMessageArguments(const std::string& message, const std::vector<std::string>& values, std::string* error);

    const QByteArray& data() const { return m_data; }

    // Hex digits, two per byte, or "-" for no bytes; false for anything else.
    static bool parseHex(const std::string& text, QByteArray* bytes);
    // The types in MESSAGE's parentheses, blanks around each trimmed.
    static bool argumentTypes(const std::string& message, std::vector<std::string>* types, std::string* error);

private:
    bool writeArgument(const std::string& type, const std::string& value, int position, std::string* error);

    // The stream writes into m_data, so it must be declared after it.
    QByteArray m_data;
    QDataStream m_stream { m_data, IO_WriteOnly };
};

// Lower-case hex of the bytes, "-" for none: how messages appear in the transcript, and the
// form QCopArguments::parseHex() reads.
std::string hexOf(const QByteArray& data);

#endif
