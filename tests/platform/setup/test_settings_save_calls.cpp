// The system calls of one settings save, in order, as the file system sees them (callwatch.h):
// the data written into a temporary beside the file, readable by this user alone, and forced
// to the disk before the rename puts it in place, and the directory forced after it.

#include "SETUP_SET_Manager.h"
#include "callwatch.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SettingsSave, DataReachesTheDiskBeforeTheRenameAndTheRenameAfter)
{
    TempDir dir;
    const std::string path = dir.write("plg_idle.cfg", "[G]\nkept = 1\n");
    SETUP_SET_Manager store(QString::fromLocal8Bit(path.c_str()), false);
    store.setSettingInfo("G", "changed", 5);
    CallWatch::start(path);
    store.flush();
    CallWatch::stop();
    // The first directory opened is the sweep's, over before the temporary exists. The
    // temporary is renamed while it is still open (and locked: see DurableFile).
    const std::vector<std::string> expected {
        "open directory",  "close directory", "open temporary 600", "write temporary", "fsync temporary",
        "rename temporary onto the file", "close temporary", "open directory", "fsync directory", "close directory",
    };
    EXPECT_EQ(CallWatch::calls(), expected);
    EXPECT_EQ(readFile(path), "[G]\nkept = 1\nchanged = 5\n");
}

} // namespace
