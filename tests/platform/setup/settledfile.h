#ifndef NUBESKO_TESTS_SETTLEDFILE_H
#define NUBESKO_TESTS_SETTLEDFILE_H

#include "settingsfile_p.h"

#include <unistd.h>

#include <string>

// A file read within two ticks of its last change is read again at every check, so nothing
// read from it is shared; the tests of shared reads wait, with a bound, until the file at path
// is past that.
inline bool settle(const std::string& path)
{
    for (int i = 0; i < 5000; ++i) {
        SettingsFile file;
        file.load(path);
        if (!file.changedOnDisk(path))
            return true;
        ::usleep(2000);
    }
    return false;
}

#endif
