// What opening the first picture of a TIFF costs, told from its directory
// as the TIFF library itself reads it (field types, repeated tags, the
// values it makes up for missing ones), before any of it is decoded: the
// memory its decoder holds and, for JPEG, the work of decoding it.
//
// The library decodes each strip or tile of a JPEG-compressed picture as a
// JPEG of its own, so the work of the picture is that of all of them
// together, however many point at the same bytes. An old-style JPEG picture
// is one JPEG whose data runs through the strips in turn; read a plane at a
// time, each strip of a plane decodes that plane again from its start. The
// other compressions' CPU is not foretold: the process that decodes the
// picture is stopped when it takes too much.
#ifndef KELVRIX_TIFFSTRIPS_H
#define KELVRIX_TIFFSTRIPS_H

#include <cstdint>

struct TiffCost {
    bool readable = false;  // the library takes the header and the first directory
    // JBIG-compressed, and nothing else counted: its decoder aborts the
    // process when the size its data declares cannot be allocated, and
    // decodes no single rows (as Qt reads a picture of one bit a sample).
    bool jbig = false;
    int64_t work = 0;       // of JPEG strips, in the units of jpegLayout, counted up to the first past allowed; else 0
    int64_t allowed = 0;    // the limit given and the making of every pixel of the picture once
    int64_t held = 0;       // bytes the decoder holds besides the picture at its peak
};

// The work counts each JPEG strip's or tile's scans, the reading of its
// data, the set-up for it, and the making of its pixels (a tile's all,
// however far it reaches past the picture). rgba: the reader has the
// library's RGBA reader decode the picture, a whole strip or tile at a time
// into a buffer of its own; else it reads rows straight into the picture,
// and tiles through a buffer of one tile.
TiffCost tiffCost(const unsigned char* bytes, int64_t size, int64_t limit, bool rgba);

#endif
