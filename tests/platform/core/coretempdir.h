/*
 * Creates a uniquely named directory under the system's temporary path on construction and deletes
 * the tree on destruction; in between, files are written and read by names relative to it.
 */
#ifndef CORETEMPDIR_H
#define CORETEMPDIR_H

// A private temporary directory for one test, removed with everything in it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CoreTempDir
{
public:
    CoreTempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "nubesko-core-XXXXXX").string();
        // mkdtemp fills in the X's inside tmpl itself, so tmpl is the real name only after
        // success.
        if (::mkdtemp(tmpl.data()))
            m_path = tmpl;
        EXPECT_FALSE(m_path.empty());
    }
    ~CoreTempDir()
    {
        // The error_code overload reports a failure instead of throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    std::string path(const std::string& name) const { return m_path + "/" + name; }

    // Writes bytes exactly as given and checks that they all arrived.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = path(name);
        {
            // The inner block closes the stream, which flushes the bytes before file_size looks at
            // the file.
            std::ofstream out(p, std::ios::binary);
            out << bytes;
        }
        EXPECT_EQ(std::filesystem::file_size(p), bytes.size());
        return p;
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

#endif
