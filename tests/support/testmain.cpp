// The main() of every test program: a private /tmp first (sandbox/PrivateTmp.h), so that the
// plug-in's fixed status file and every temporary file of this run are this run's alone and
// the whole suite may run in parallel, beside other runs and a running emulator.

#include "tempdir.h"

#include <PrivateTmp.h>

#include <gmock/gmock.h>

#include <string.h>

void reportFileFailure(const std::string& message)
{
    ADD_FAILURE() << message;
}

int main(int argc, char** argv)
{
    // Before GoogleTest or anything else can start a thread. Listing the tests
    // (--gtest_list_tests, which CTest runs at build time) runs none of them, so needs no /tmp.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && isolateTmp(argv[0]) == TmpIsolation::Failed)
        return 1;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
