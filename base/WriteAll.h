#ifndef NUBESKO_BASE_WRITEALL_H
#define NUBESKO_BASE_WRITEALL_H

#include <stddef.h>

// Every byte to `fd`, across short writes and EINTR; false with errno set on a failure. A
// write that takes nothing (a full disk some file systems report that way) counts as ENOSPC,
// so that a caller never loops on it or mistakes it for success.
bool writeAll(int fd, const void* data, size_t size);

#endif
