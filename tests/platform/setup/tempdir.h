/*
 * Gives a test real files to work on below a fresh root directory. Names passed to the helpers are
 * relative to that root and are joined to it as plain text. Each helper goes to the file system
 * anew, so a test sees what the code under test left on disk, not a cached state.
 */
#ifndef TESTS_PLATFORM_SETUP_TEMPDIR_H
#define TESTS_PLATFORM_SETUP_TEMPDIR_H

// A private directory per test, removed with everything in it when the test ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

class TempDir
{
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp() overwrites the six X in place, so the template has to be a writable string. An
        // unset or empty TMPDIR falls back to /tmp.
        std::string templ = std::string(base && *base ? base : "/tmp") + "/nubesko-setup-XXXXXX";
        if (!::mkdtemp(templ.data()))
            ADD_FAILURE() << "mkdtemp failed for " << templ;
        m_root = templ;
    }
    ~TempDir()
    {
        // Give write access back first, in case a test made a directory read-only.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // is_directory() follows links, so the second test keeps chmod() from reaching a
            // directory outside the tree. The mode changes before the iterator steps into the
            // directory.
            if (it->is_directory(ec) && !it->is_symlink(ec))
                ::chmod(it->path().c_str(), 0700);
        }
        ::chmod(m_root.c_str(), 0700);
        std::filesystem::remove_all(m_root, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& name) const { return m_root + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
        // ASSERT needs a function returning void, and its failure leaves write() but not the
        // calling test.
        ASSERT_TRUE(out.good()) << "cannot write " << path(name);
    }

    // A missing file reads as an empty string, just like an empty one; exists() tells the two
    // apart.
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    bool exists(const std::string& name) const
    {
        struct stat st {};
        // lstat() does not follow links, so a dangling link counts as existing.
        return ::lstat(path(name).c_str(), &st) == 0;
    }

    unsigned mode(const std::string& name) const
    {
        struct stat st {};
        if (::stat(path(name).c_str(), &st) != 0)
            return ~0u;
        return unsigned(st.st_mode) & 07777u;
    }

    // Names in a directory below the root (or the root itself), sorted: shows a temporary
    // file left behind.
    std::vector<std::string> entries(const std::string& sub = std::string()) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        // With ec set instead of an exception, a missing directory gives an empty list.
        for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? m_root : path(sub), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_root;
};

#endif
