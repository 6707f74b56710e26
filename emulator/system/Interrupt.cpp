/*
 * Turns SIGINT and SIGTERM into a flag to poll and a pipe byte that wakes a waiting loop.
 */
#include "system/Interrupt.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_interrupted = 0;
int g_pipe[2] = { -1, -1 };

void onSignal(int)
{
    // write() may change errno just before the interrupted code reads its own.
    const int saved = errno;
    g_interrupted = 1;
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        // Non-blocking: once the pipe holds a byte it is readable, and more change nothing.
        (void)!write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

void installInterruptHandler()
{
    // A repeated call keeps the first pipe, so a descriptor already handed out stays valid.
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interruptRequested()
{
    return g_interrupted != 0;
}

int interruptDescriptor()
{
    return g_pipe[0];
}
