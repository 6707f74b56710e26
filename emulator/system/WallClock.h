#ifndef NUBESKO_EMU_WALLCLOCK_H
#define NUBESKO_EMU_WALLCLOCK_H

// The time of day in ms since the epoch, on the real clock. Durations inside the emulator are
// the event loop's (virtual or monotonic); this one is only for what a person or a child
// process reads as the date.
long long wallClockMs();

#include <string>

// "YYYY-MM-DD HH:MM:SS" (or with a T between) as local time, as TZ says, in seconds since
// the epoch. False with *error set for another form, a date or time that is no such thing,
// or a local time that the zone skips (the hour a daylight-saving change leaves out). Of the
// two readings a time the zone repeats has, the earlier is taken.
bool parseLocalTime(const std::string& text, long long* seconds, std::string* error);
// The local time of `seconds` as "YYYY-MM-DD HH:MM:SS ZONE".
std::string localTimeText(long long seconds);

#endif
