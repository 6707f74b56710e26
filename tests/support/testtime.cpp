#include "testtime.h"

#include <stdio.h>
#include <stdlib.h>

#include <climits>

int testTimeFactor()
{
    static const int factor = [] {
        const char* text = getenv("NUBESKO_TEST_TIME_FACTOR");
        if (!text || !*text)
            return 1;
        char* end = nullptr;
        const long value = strtol(text, &end, 10);
        if (*end || value < 1 || value > 100) {
            fprintf(stderr, "NUBESKO_TEST_TIME_FACTOR=%s is no whole number from 1 to 100; the waits keep their bounds\n",
                    text);
            return 1;
        }
        return int(value);
    }();
    return factor;
}

int scaledTimeout(int ms)
{
    if (ms <= 0)
        return ms;
    const long long scaled = static_cast<long long>(ms) * testTimeFactor();
    return scaled > INT_MAX ? INT_MAX : int(scaled);
}
