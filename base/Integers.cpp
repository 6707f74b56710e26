#include "Integers.h"

std::optional<long long> parseInteger(std::string_view text, long long minimum, long long maximum)
{
    const bool negative = !text.empty() && text[0] == '-';
    if (negative && minimum >= 0)
        return std::nullopt;
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty())
        return std::nullopt;
    // Accumulated towards the sign's side, so that the most negative value fits too; a step
    // that would leave the range is refused before it is taken.
    long long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (negative) {
            if (value < (minimum + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (maximum - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

bool parseInteger(std::string_view text, int minimum, int maximum, int* value)
{
    const std::optional<long long> parsed = parseInteger(text, (long long)minimum, (long long)maximum);
    if (!parsed)
        return false;
    *value = int(*parsed);
    return true;
}
