#include "system/WallClock.h"

#include <stdio.h>
#include <time.h>

long long wallClockMs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool parseLocalTime(const std::string& text, long long* seconds, std::string* error)
{
    int year, month, day, hour, minute, second;
    char separator = 0;
    int consumed = 0;
    if (sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute, &second, &consumed) != 7
        || size_t(consumed) != text.size() || (separator != ' ' && separator != 'T') || text.size() != 19) {
        *error = "'" + text + "' is not a moment (YYYY-MM-DD HH:MM:SS, local time)";
        return false;
    }
    tm asked {};
    asked.tm_year = year - 1900;
    asked.tm_mon = month - 1;
    asked.tm_mday = day;
    asked.tm_hour = hour;
    asked.tm_min = minute;
    asked.tm_sec = second;
    // Summer time first: of a repeated hour, its first pass.
    asked.tm_isdst = 1;
    tm reading = asked;
    time_t t = mktime(&reading);
    tm back {};
    const auto same = [&](const tm& a) {
        return a.tm_year == asked.tm_year && a.tm_mon == asked.tm_mon && a.tm_mday == asked.tm_mday && a.tm_hour == asked.tm_hour
            && a.tm_min == asked.tm_min && a.tm_sec == asked.tm_sec;
    };
    if (t == time_t(-1) || !localtime_r(&t, &back) || !same(back)) {
        reading = asked;
        reading.tm_isdst = 0;
        t = mktime(&reading);
        if (t == time_t(-1) || !localtime_r(&t, &back) || !same(back)) {
            const bool valid = month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 59
                && back.tm_mday == day;
            *error = valid ? text + " is no local time here (a daylight-saving change skips it)"
                           : "'" + text + "' is no such date and time";
            return false;
        }
    }
    *seconds = (long long)t;
    return true;
}

std::string localTimeText(long long seconds)
{
    const time_t t = time_t(seconds);
    tm local;
    localtime_r(&t, &local);
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
    return text;
}
