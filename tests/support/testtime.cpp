/*
 * Lengthens test waits by a factor from the environment, read and checked once on first use.
 */
#include "testtime.h"

#include <Integers.h>

#include <stdio.h>
#include <stdlib.h>

#include <climits>

int testTimeFactor()
{
    static const int factor = [] {
        const char* text = getenv("NUBESKO_TEST_TIME_FACTOR");
        if (!text || !*text)
            return 1;
        int value = 1;
        if (!parseInteger(text, 1, 100, &value)) {
            fprintf(stderr, "NUBESKO_TEST_TIME_FACTOR=%s is no whole number from 1 to 100; the waits keep their bounds\n",
                    text);
            return 1;
        }
        return value;
    }();
    return factor;
}

int scaledTimeout(int ms)
{
    if (ms <= 0)
        return ms;
    // Multiplied in the wider type: 30,000,000 ms times 100 would overflow an int and is capped at
    // INT_MAX.
    const long long scaled = static_cast<long long>(ms) * testTimeFactor();
    return scaled > INT_MAX ? INT_MAX : int(scaled);
}
