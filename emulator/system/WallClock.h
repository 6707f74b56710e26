#ifndef NUBESKO_EMU_WALLCLOCK_H
#define NUBESKO_EMU_WALLCLOCK_H

// The time of day in ms since the epoch, on the real clock. Durations inside the emulator are
// the event loop's (virtual or monotonic); this one is only for what a person or a child
// process reads as the date.
long long wallClockMs();

#endif
