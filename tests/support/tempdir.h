#ifndef NUBESKO_TEST_TEMPDIR_H
#define NUBESKO_TEST_TEMPDIR_H

#include <string>
#include <vector>

// A fresh directory for one test (or one test program), removed with everything in it when
// it goes. It lies under $TMPDIR when that is an absolute path, else under /tmp; a failure to
// make it fails the running test.
//
//   TempDir dir;
//   const std::string cfg = dir.write("a.cfg", "[G]\nk = 1\n");
//   EXPECT_EQ(dir.read("a.cfg"), "[G]\nk = 1\n");
class TempDir
{
public:
    explicit TempDir(const char* prefix = "nubesko-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& name) const { return m_root + "/" + name; }

    // Writes `bytes` exactly to `name` below the root; the path written. A short write fails
    // the running test.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Permission bits of `name`, ~0u when it does not exist.
    unsigned mode(const std::string& name) const;
    // Names in a directory below the root (or the root itself), sorted: shows a temporary
    // file left behind.
    std::vector<std::string> entries(const std::string& sub = std::string()) const;

private:
    std::string m_root;
};

// Whole files by path: what is there (empty when unreadable), and a write that fails the
// running test when not every byte arrived.
std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// Writes all of `bytes` to a pipe or a socket, through interruptions and short writes; false
// when the descriptor fails first. On a socket a reader that has gone is a failure here, not
// a SIGPIPE.
bool writeAllTo(int fd, const std::string& bytes);

// How these helpers report a directory they cannot make or a file they cannot write. Each
// program that links them defines it once: the test main fails the running test, the
// benchmarks fail the run. So they need nothing of GoogleTest themselves.
void reportFileFailure(const std::string& message);

#endif
