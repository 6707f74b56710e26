/*
 * Moves whole files between disk and byte vectors, and prints pixel values as eight hex digits so
 * that failed comparisons are readable.
 */
#ifndef GUI_TEST_UTIL_H
#define GUI_TEST_UTIL_H

#include "qcolor.h"
#include "qpixmap.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

inline bool writeBytes(const std::string& path, const std::vector<unsigned char>& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    /* Closes the file even after a short write; a failing close also counts as failure. */
    return std::fclose(f) == 0 && ok;
}

inline std::vector<unsigned char> readBytes(const std::string& path)
{
    std::vector<unsigned char> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    /* An int, so that EOF stays distinct from byte 0xff. */
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return out;
}

inline std::string hex(QRgb v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

#endif
