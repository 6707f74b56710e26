#ifndef NUBESKO_EMU_TRANSCRIPT_H
#define NUBESKO_EMU_TRANSCRIPT_H

#include <stdio.h>

#include <functional>
#include <string>

// The emulator's transcript and its problems. say(): what the emulator did, one line on
// standard output (the script mode's transcript, which tests read). warn(): a problem, one
// line on standard error, prefixed "nubesko-emu: ". Both end the line themselves and flush, so
// their lines keep their order with those of the shell commands the plug-in starts.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every line said or warned is also handed to each listener (the window's panel keeps them as
// its log), without the "nubesko-emu: " prefix. A listener must not say() or warn() itself:
// the line would come back to it.
using TranscriptListener = std::function<void(const std::string& line, bool isWarning)>;
void addTranscriptListener(TranscriptListener listener);
void clearTranscriptListeners();

// Where say() and warn() write instead of stdout and stderr (system/OutputCapture), which
// they own and close when replaced; null for stdout and stderr again. `beforeLine` runs
// before each line is written (the capture relays what came before it first).
void setTranscriptStreams(FILE* out, FILE* err, std::function<void()> beforeLine = {});

#endif
