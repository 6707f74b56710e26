/*
 * Loops over write(), moving past the bytes each call took until none remain.
 */
#include "WriteAll.h"

#include <errno.h>
#include <unistd.h>

bool writeAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        // Interrupted before any byte was taken, so the same range is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}
