// The ground floor's text helpers: the one integer reading and a path's parts.
#include <Integers.h>
#include <PathParts.h>

#include <gtest/gtest.h>

#include <limits.h>

namespace {

// Rows that expect a refusal carry 0 in value, and the loop does not compare it for them.
struct IntegerCase {
    const char* name;
    const char* text;
    long long minimum, maximum;
    bool accepted;
    long long value;
};

// The wrapping row is 4294967297, which is 2^32 + 1: cut to 32 bits it would become 1, inside 0 to
// INT_MAX, and pass. The long long limits stand in pairs, the limit itself and one past it,
// because a range check made after an overflow would come too late.
const IntegerCase kIntegerCases[] = {
    { "digits", "42", 0, 100, true, 42 },
    { "zero", "0", 0, 100, true, 0 },
    { "leading zeros", "007", 0, 100, true, 7 },
    { "lowest bound", "1", 1, 4, true, 1 },
    { "highest bound", "4", 1, 4, true, 4 },
    { "below the range", "0", 1, 4, false, 0 },
    { "above the range", "5", 1, 4, false, 0 },
    { "negative where allowed", "-4096", -4096, 4096, true, -4096 },
    { "negative just past", "-4097", -4096, 4096, false, 0 },
    { "minus where not allowed", "-1", 0, 100, false, 0 },
    { "minus zero", "-0", -5, 5, true, 0 },
    { "plus sign", "+10", 0, 100, false, 0 },
    { "leading blank", " 2", 0, 100, false, 0 },
    { "trailing blank", "2 ", 0, 100, false, 0 },
    { "trailing letters", "7abc", 0, 100, false, 0 },
    { "hexadecimal", "0x10", 0, 100, false, 0 },
    { "empty", "", 0, 100, false, 0 },
    { "a lone minus", "-", -5, 5, false, 0 },
    { "largest long long", "9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX },
    { "one past the largest", "9223372036854775808", 0, LLONG_MAX, false, 0 },
    { "smallest long long", "-9223372036854775808", LLONG_MIN, 0, true, LLONG_MIN },
    { "one past the smallest", "-9223372036854775809", LLONG_MIN, 0, false, 0 },
    { "digits that wrap a 32-bit long", "4294967297", 0, INT_MAX, false, 0 },
    { "many digits", "100000000000000000000000", 0, LLONG_MAX, false, 0 },
};

TEST(Integers, table)
{
    for (const IntegerCase& c : kIntegerCases) {
        const std::optional<long long> got = parseInteger(c.text, c.minimum, c.maximum);
        EXPECT_EQ(got.has_value(), c.accepted) << c.name;
        // An empty optional must not be dereferenced, and a disagreement about acceptance has
        // already been reported by the check above.
        if (got && c.accepted) {
            EXPECT_EQ(*got, c.value) << c.name;
        }
    }
}

TEST(Integers, intDestinationIsUntouchedOnRefusal)
{
    // 17 is neither text's number, so a write by the refused call would show. 2147483648 is
    // INT_MAX + 1, while the second text is INT_MIN itself and must still pass.
    int value = 17;
    EXPECT_FALSE(parseInteger("2147483648", INT_MIN, INT_MAX, &value));
    EXPECT_EQ(value, 17);
    EXPECT_TRUE(parseInteger("-2147483648", INT_MIN, INT_MAX, &value));
    EXPECT_EQ(value, INT_MIN);
}

TEST(PathParts, table)
{
    // A trailing slash leaves the last part empty, so "a/" splits into "a" and "". The root keeps
    // its slash.
    struct Case {
        const char* path;
        const char* last;
        const char* directory;
    } const cases[] = {
        { "name", "name", "." },
        { "/name", "name", "/" },
        { "/a/b/name.png", "name.png", "/a/b" },
        { "a/b", "b", "a" },
        { "a/", "", "a" },
        { "/", "", "/" },
        { "", "", "." },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lastComponent(c.path), c.last) << c.path;
        EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    }
    // Joining to the root must not double the slash.
    EXPECT_EQ(pathIn("/", "x"), "/x");
    EXPECT_EQ(pathIn("/a", "x"), "/a/x");
    EXPECT_EQ(pathIn(".", "x"), "./x");
}

} // namespace
