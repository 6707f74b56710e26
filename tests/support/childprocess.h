#ifndef NUBESKO_TEST_CHILDPROCESS_H
#define NUBESKO_TEST_CHILDPROCESS_H

#include "tempdir.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A program run as a child of the test: standard input from /dev/null, standard output and
// error into files of its own (so that a chatty child never blocks on a full pipe while the
// test waits), every wait bounded: by a generous bound, times the suite's time factor
// (testtime.h). The end is seen through a process descriptor, so a wait lasts as long as the
// program and no longer. A child still running when the object goes is killed and reaped.
//
//   ChildProcess moc;
//   moc.setWorkingDirectory(dir);
//   ASSERT_TRUE(moc.start({ MOC, "-o", out, "a.h" }));
//   EXPECT_EQ(moc.wait(), 0) << moc.err();
class ChildProcess
{
public:
    // Changes to this process's environment for the child: a value to set, or none to unset.
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void setWorkingDirectory(const std::string& directory) { m_workingDirectory = directory; }
    void setEnvironment(const Environment& environment) { m_environment = environment; }
    // Standard output to `fd` instead of the file (the child gets a duplicate).
    void setOutputDescriptor(int fd) { m_outputDescriptor = fd; }

    // `arguments[0]` is the program's path. False when it could not even be forked; a program
    // that cannot be executed exits with 127.
    bool start(const std::vector<std::string>& arguments);

    // Whether it has ended, without waiting.
    bool hasExited();
    // Waits for the end: the exit status, 128 + the signal's number for a signal, -1 when it
    // had to be killed after `timeoutMs` times the time factor; with a timeout of 0, -1 only
    // says that it still runs.
    int wait(int timeoutMs = 60000);
    // The status of an ended child (as wait() gives it), -2 while it runs.
    int exitStatus() const { return m_status; }
    void signal(int number);
    pid_t pid() const { return m_pid; }

    std::string out() const;
    std::string err() const;

private:
    void reap(int status);

    std::string m_workingDirectory;
    Environment m_environment;
    int m_outputDescriptor { -1 };
    std::optional<TempDir> m_output;
    pid_t m_pid { -1 };
    int m_pidfd { -1 };
    int m_status { -2 };
};

struct ProcessResult
{
    int status { -1 };
    std::string out;
    std::string err;
};

// Runs a program to its end (bounded as wait() bounds it) in `workingDirectory` (empty: this
// one's).
ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory = std::string(),
                         int timeoutMs = 60000);

#endif
