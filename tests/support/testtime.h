#ifndef NUBESKO_TEST_TESTTIME_H
#define NUBESKO_TEST_TESTTIME_H

// Bounds on the waits of the tests for what happens outside them: a child process's end, a
// line of its output, a file it writes. A bound only ends a run that hung, so it is generous;
// on a machine that is slow for the moment (a sanitizer build, two cores, a second build
// beside the suite) every bound grows by one factor: NUBESKO_TEST_TIME_FACTOR, a whole
// number, 1 when unset. CTest sets it for every test from the build tree's cache variable of
// the same name (the asan preset sets it); a test program run by hand reads the caller's.
// Waits that end when the awaited thing happens cost nothing more when the factor grows.

// The factor: at least 1. A value that is no whole number from 1 to 100 is said once on
// standard error and read as 1.
int testTimeFactor();
// `ms` times the factor; 0 and less stay as they are (0 asks "has it happened?").
int scaledTimeout(int ms);

#endif
