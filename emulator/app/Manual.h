#ifndef NUBESKO_EMU_MANUAL_H
#define NUBESKO_EMU_MANUAL_H

#include <string>

// The emulator's --help: the manual, put together from the tables the code runs on (the
// options, the script commands, the window's key map, the phone's key names) and the lists
// of exit statuses and environment variables beside them. Laid out so that help2man can make
// a man page of it.
std::string emulatorManual();

#endif
