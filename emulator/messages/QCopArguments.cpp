/*
 * Builds the data of a QCop message by writing to one stream, so the bytes lie in the order of the
 * calls. addDataOption() appends raw bytes or a string; addMessageArguments() gets the type list
 * from argumentTypes(), compares its length with the number of values and hands each pair to
 * writeArgument(). A user's mistake comes back as false with a text in `error`. hexOf() turns
 * bytes back into the text that parseHex() takes.
 */
#include "messages/QCopArguments.h"

#include <Integers.h>

#include <qiodevice.h>
#include <qstring.h>

#include <stdint.h>
#include <stdlib.h>

namespace {

std::string trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    // Text of blanks alone gives an empty string; past this point a non-blank exists, so the
    // search from the end finds one too. "  int " has begin 2 and end 4, hence three characters.
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool QCopArguments::isDataOption(const std::string& word)
{
    return word == "--hex" || word == "--qstring";
}

bool QCopArguments::addDataOption(const std::string& option, const std::string& value, std::string* error)
{
    if (option == "--hex") {
        QByteArray bytes;
        if (!parseHex(value, &bytes)) {
            *error = "bad payload '" + value + "' (hex digits, two per byte, or - for none)";
            return false;
        }
        // Raw bytes go in without a length in front, so "0001" adds exactly two bytes.
        m_stream.writeRawBytes(bytes.data(), bytes.size());
    } else if (option == "--qstring") {
        m_stream << QString::fromUtf8(value.c_str());
    } else {
        *error = "not a data option (--hex HEX, --qstring TEXT)";
        return false;
    }
    return true;
}

bool QCopArguments::addMessageArguments(const std::string& message, const std::vector<std::string>& values,
                                        std::string* error)
{
    std::vector<std::string> types;
    if (!argumentTypes(message, &types, error))
        return false;
    if (values.size() != types.size()) {
        *error = "MESSAGE '" + message + "' takes " + std::to_string(types.size()) + " argument(s), "
            + std::to_string(values.size()) + " given";
        // A data option put after CHANNEL ends up among the values and spoils the count, so the
        // first one found is named as the likely cause.
        for (const std::string& value : values) {
            if (isDataOption(value)) {
                *error += " (" + value + " is an option: options go before CHANNEL)";
                break;
            }
        }
        return false;
    }
    // Values are written as they are checked: if the third is bad, the first two are already in
    // the stream. Positions in messages count from 1.
    for (size_t i = 0; i < values.size(); ++i) {
        if (!writeArgument(types[i], values[i], int(i) + 1, error))
            return false;
    }
    return true;
}

bool QCopArguments::parseHex(const std::string& text, QByteArray* bytes)
{
    if (text == "-") {
        *bytes = QByteArray();
        return true;
    }
    if (text.empty() || text.size() % 2 != 0)
        return false;
    // Filled apart from `bytes`, which therefore keeps its old content when a later digit turns
    // out bad.
    QByteArray result;
    result.resize(uint(text.size() / 2));
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = hexDigit(text[i]);
        int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit is the high half: "a5" gives 10 and 5, so 10 * 16 + 5 = 165.
        result.data()[i / 2] = char(high << 4 | low);
    }
    *bytes = result;
    return true;
}

bool QCopArguments::argumentTypes(const std::string& message, std::vector<std::string>* types, std::string* error)
{
    size_t open = message.find('(');
    if (open == std::string::npos) {
        if (message.find(')') != std::string::npos) {
            *error = "MESSAGE '" + message + "' has ')' without '('";
            return false;
        }
        return true;
    }
    // Finding '(' has shown that the message is not empty, so back() is valid. The first ')' must
    // also be the last character, which rules out a second one and anything after the list.
    if (open == 0 || message.back() != ')' || message.find('(', open + 1) != std::string::npos
        || message.find(')') != message.size() - 1) {
        *error = "MESSAGE '" + message + "' is not of the form name(type,...)";
        return false;
    }
    std::string list = trimmed(message.substr(open + 1, message.size() - open - 2));
    if (list.empty())
        return true;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // In "QString, int" the first comma is at 7, so the next piece starts at 8 and loses its
        // blank. After a trailing comma, as in "int,", start equals the length, substr() yields an
        // empty piece and the message is refused.
        std::string type = trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (type.empty()) {
            *error = "MESSAGE '" + message + "' has an empty argument type";
            return false;
        }
        types->push_back(type);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool QCopArguments::writeArgument(const std::string& type, const std::string& value, int position, std::string* error)
{
    const std::string where = "argument " + std::to_string(position) + " '" + value + "'";
    if (type == "QString") {
        m_stream << QString::fromUtf8(value.c_str());
    } else if (type == "QCString") {
        m_stream << QCString(value.c_str());
    } else if (type == "int") {
        // The bounds given here make the narrowing to Q_INT32 below lossless.
        const std::optional<long long> number = parseInteger(value, INT32_MIN, INT32_MAX);
        if (!number) {
            *error = where + " is not an int";
            return false;
        }
        m_stream << Q_INT32(*number);
    } else if (type == "bool") {
        if (value != "true" && value != "false" && value != "1" && value != "0") {
            *error = where + " is not a bool (true, false, 1 or 0)";
            return false;
        }
        // Qt 2's stream format has no bool of its own: it travels as an 8-bit integer.
        m_stream << Q_INT8(value == "true" || value == "1" ? 1 : 0);
    } else {
        *error = "argument type '" + type + "' is not supported (QString, QCString, int, bool)";
        return false;
    }
    return true;
}

std::string hexOf(const QByteArray& data)
{
    if (data.size() == 0)
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(data.size() * 2);
    for (uint i = 0; i < data.size(); ++i) {
        // Without the cast a byte from 0x80 up could be negative where char is signed, and its
        // shifted value would index before the table.
        unsigned char byte = static_cast<unsigned char>(data.at(i));
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}
