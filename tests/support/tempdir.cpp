/*
 * Gives tests a directory of their own and whole-file reads and writes. The TempDir methods turn
 * names into paths below m_root and leave the work to the system or the free functions, while
 * failures to create or write go to reportFileFailure.
 */
#include "tempdir.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_root = pattern;
    else
        reportFileFailure("cannot make a directory " + pattern + ": " + std::strerror(errno));
}

TempDir::~TempDir()
{
    // Empty when mkdtemp failed: there is nothing to remove.
    if (m_root.empty())
        return;
    // Write access back first, in case a test made a directory read-only.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // A directory gets its access back before the iterator steps into it. Links are left out
        // because chmod would follow them and change a target outside this tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(m_root.c_str(), 0700);
    std::filesystem::remove_all(m_root, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string p = path(name);
    writeFile(p, bytes);
    return p;
}

std::string TempDir::read(const std::string& name) const
{
    return readFile(path(name));
}

bool TempDir::exists(const std::string& name) const
{
    struct stat st {};
    // Looks at the entry itself, so a dangling link exists here, though not for fileExists.
    return ::lstat(path(name).c_str(), &st) == 0;
}

unsigned TempDir::mode(const std::string& name) const
{
    struct stat st {};
    if (::stat(path(name).c_str(), &st) != 0)
        return ~0u;
    return unsigned(st.st_mode) & 07777u;
}

std::vector<std::string> TempDir::entries(const std::string& sub) const
{
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? m_root : path(sub), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the stream, so an error that shows only then is still caught by the test
    // below.
    out.close();
    if (!out) {
        reportFileFailure("cannot write " + path);
        return false;
    }
    return true;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool writeAllTo(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const size_t left = bytes.size() - done;
        // MSG_NOSIGNAL works only with send, which a pipe refuses with ENOTSOCK; then write takes
        // over.
        ssize_t n = send(fd, from, left, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, from, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}
