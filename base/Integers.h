#ifndef NUBESKO_BASE_INTEGERS_H
#define NUBESKO_BASE_INTEGERS_H

#include <optional>
#include <string_view>

// The one reading of a whole number that a user or a file gives (an option, a window or script
// argument, an environment variable, a descriptor number): decimal digits only, with a leading
// '-' only where `minimum` is negative, nothing else before, between or after them (no blank, no
// '+', no "0x"), and a value from `minimum` to `maximum`. Empty when the text is anything else,
// overflow included: strtol() and atoi() would take " 2", "+10" or "7abc" and wrap past the
// range.
std::optional<long long> parseInteger(std::string_view text, long long minimum, long long maximum);

// The same for an int destination: false, with `*value` untouched, when the text is refused.
bool parseInteger(std::string_view text, int minimum, int maximum, int* value);

#endif
