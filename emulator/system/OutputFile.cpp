/*
 * Puts a file in place through open(), write() and commit(), in that order, turning each failure's
 * errno into a sentence that names the file.
 */
#include "OutputFile.h"

#include "InputFile.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

bool OutputFile::open(const std::string& path, std::string* error)
{
    // An unfinished earlier file is dropped first, so one object can write several in turn.
    m_file.discard();
    m_path = path;
    struct stat info;
    // lstat() looks at a link itself, so a link to a device passes; a name not there yet fails the
    // call and passes too.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? "cannot write " + path + ": " + strerror(EISDIR)
                                       : "cannot write " + path + ": " + (S_ISFIFO(info.st_mode) ? "it is a FIFO"
                                                                           : S_ISSOCK(info.st_mode) ? "it is a socket"
                                                                                                    : "it is a device")
                + ", not a regular file";
        return false;
    }
    // EEXIST here is about the temporary's name, not the target's, hence its own words.
    if (!m_file.open(path)) {
        *error = "cannot write " + path + ": "
            + (errno == EEXIST ? std::string("no free temporary name beside it") : describeWriteError(errno));
        return false;
    }
    return true;
}

bool OutputFile::write(const void* data, size_t size, std::string* error)
{
    if (m_file.write(data, size))
        return true;
    *error = "cannot write " + m_path + ": " + describeWriteError(errno);
    return false;
}

bool OutputFile::commit(std::string* error)
{
    if (m_file.commit())
        return true;
    *error = "cannot write " + m_path + ": " + describeWriteError(errno);
    return false;
}
