#ifndef NUBESKO_TEST_CALLWATCH_H
#define NUBESKO_TEST_CALLWATCH_H

#include <string>
#include <vector>

// The system calls of one durable replace of a file, in order, as the file system sees them.
// Wrong order is invisible to every reader until a crash (or a concurrent writer's sweep), so
// the calls themselves are watched: callwatch.cpp, compiled into a test program of its own,
// defines write, fsync, fdatasync, close, rename, open and stat in front of the C library's for
// every caller, and passes each call on.
//
// While watching, the calls are named by what they touch: the temporary (made by O_TMPFILE or
// exclusively, "open temporary 600" with its mode), the file's directory ("open directory";
// another one is "open another directory"), "the file" as a rename's target. Repeated writes
// to the temporary are one "write temporary".
namespace CallWatch {

// Watches from start() until stop(), the calls of before forgotten; `file` is the path of the
// file replaced (the one a rename onto it names, in whose directory the temporary lies).
void start(const std::string& file);
void stop();
const std::vector<std::string>& calls();
// The stat() calls of the file since start(), counted apart from calls(): what a reader
// does to see whether the file changed, not a step of a replace.
int stats();

} // namespace CallWatch

#endif
