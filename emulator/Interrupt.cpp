/*
 * Turns SIGINT and SIGTERM into one flag that stays set once raised.
 */
#include "Interrupt.h"

#include <signal.h>
#include <string.h>

namespace {

volatile sig_atomic_t g_interrupted = 0;

void onSignal(int)
{
    g_interrupted = 1;
}

} // namespace

void installInterruptHandler()
{
    struct sigaction action;
    // Zeroed flags leave out SA_RESTART, so a blocking call can return with EINTR.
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
