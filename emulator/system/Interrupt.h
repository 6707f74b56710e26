#ifndef NUBESKO_EMU_INTERRUPT_H
#define NUBESKO_EMU_INTERRUPT_H

// Ctrl+C and SIGTERM end the emulator through its event loop instead of killing it, so that a
// temporary home and the QCop runtime directory are removed on the way out. The handler only
// sets a flag; the front ends look at it on every idle pass.
void installInterruptHandler();
bool interruptRequested();
// Readable once a signal arrived, so that a loop waiting in poll() wakes for it even when the
// signal came just before the wait began; -1 before installInterruptHandler().
int interruptDescriptor();

#endif
