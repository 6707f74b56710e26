#ifndef NUBESKO_EMU_INTERRUPT_H
#define NUBESKO_EMU_INTERRUPT_H

// Ctrl+C and SIGTERM end the emulator through its event loop instead of killing it, so that a
// temporary home and the QCop runtime directory are removed on the way out. The handler only
// sets a flag; the front ends look at it on every idle pass.
void installInterruptHandler();
bool interruptRequested();

#endif
