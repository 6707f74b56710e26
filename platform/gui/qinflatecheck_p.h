#ifndef QINFLATECHECK_P_H
#define QINFLATECHECK_P_H

// Internal: whether a zlib stream is one that zlib's own inflate accepts, judged by walking its
// structure without producing its bytes.
//
// The PNG reader inflates with libdeflate, which accepts a few streams that zlib refuses and
// that still decode to the right bytes: a run of code lengths that overruns the table, the
// unused code word of a one-symbol code, more length or distance codes than the format has.
// libspng inflates with zlib. So that a picture is accepted or refused alike whichever reader
// takes it, both readers ask this walk as well. It checks what zlib checks (zlib's messages in
// the comments): the header, each block's type, stored lengths, code tables that are neither
// over-subscribed nor incomplete (a one-symbol code of length 1 excepted, as zlib excepts it,
// the code-length code never), repeats that start at a length and stay within the table, an
// end-of-block code, every symbol decodable and within the format, and every distance within
// the output so far and the header's window. The Adler-32 and the length of what the stream
// gives are the inflater's to check. Untrusted input: every read is bounded.
//
// The cost is per symbol, not per output byte: a few percent of an inflate for the pictures of
// a screen, which compress well.

#include "qglobal.h"

#include <cstddef>

bool qt_zlibStreamIsSound(const uchar* stream, size_t size);

#endif
