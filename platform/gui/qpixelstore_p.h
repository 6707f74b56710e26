#ifndef QPIXELSTORE_P_H
#define QPIXELSTORE_P_H

#include "qglobal.h"

#include <cstddef>

// Internal: where large pixel buffers come from.
//
// Blocks of a picture's size, kept for the next picture instead of going back to the C
// library. A refresh frees a screen's worth of pixels (the old picture, the decoded weather
// picture) and asks for the same again at once; handed back, such blocks make glibc grow and
// trim its heap around them on every refresh (its trim threshold settles at their size, so each
// refresh costs brk calls and a fresh page fault per 4 KiB) once a picture of another size has
// run. Blocks from LargeBlock bytes up to MaxBlock are kept, at most Kept of them (the
// longest-kept goes first); a request takes a kept block at least its size and at most an
// eighth larger, and each block is made a little larger than asked, so that a decode buffer
// (the rows and their filter bytes) and a picture of the same size take each other's blocks.
// Thread-safe.
namespace QPixelStore {
constexpr size_t LargeBlock = size_t(64) << 10;
constexpr size_t MaxBlock = size_t(4) << 20;
constexpr size_t Kept = 4;
Q_EXPORT void* allocate(size_t bytes);
Q_EXPORT void release(void* block);
// How many blocks are kept now, and drops them all (for tests).
Q_EXPORT size_t keptBlocks();
Q_EXPORT void dropKept();
}

#endif
