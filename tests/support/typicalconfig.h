#ifndef NUBESKO_TEST_TYPICALCONFIG_H
#define NUBESKO_TEST_TYPICALCONFIG_H

// The plug-in's configuration file as a phone carries it: its own group with every key the
// plug-in reads, a comment, an empty value and another program's group after it. What the
// settings benchmarks read and save, and the fuzz corpus's seed for a well-formed file.
inline const char* const kTypicalPluginConfig =
    "# Nubesko idle-screen plug-in\n"
    "[NubeskoPlugin]\n"
    "Activated = 1\n"
    "SizeW = 200\n"
    "SizeH = 100\n"
    "PositionY = 90\n"
    "UpdateTime = 60\n"
    "UPDonluwiev = 0\n"
    "ShowUpdTime = 1\n"
    "PreloadDWNL = \n"
    "URL = https://weather.nubesko.invalid/minsk/2.png\n"
    "DWNL = wget -q -O\n"
    "\n"
    "[Other]\n"
    "Activated = yes\n";

#endif
