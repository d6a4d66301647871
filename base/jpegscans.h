// Whether a JPEG that lacks its end-of-image marker still holds all of its
// scans' data. Decoders show such a file whole (a writer that stopped just
// before the marker), but fill what a file cut inside a scan lacks with grey,
// without an error: only a decode tells the two apart.
#ifndef KELVRIX_JPEGSCANS_H
#define KELVRIX_JPEGSCANS_H

#include <cstdint>

// Decodes the JPEG's size bytes, throwing the rows away; false when a scan's
// data ends before its last block, or the decoder refuses the file. The
// decoder holds what it holds for the picture, the picture itself excepted.
bool jpegScansComplete(const unsigned char* bytes, int64_t size);

#endif
