// What decoding the first picture of a TIFF costs, told from its directory
// as the TIFF library itself reads it (field types, repeated tags, the
// values it makes up for missing ones), before any of it is decoded.
//
// The library decodes each strip or tile of a JPEG-compressed picture as a
// JPEG of its own, so the work of the picture is that of all of them
// together, however many point at the same bytes. An old-style JPEG picture
// is one JPEG whose data runs through the strips in turn; read a plane at a
// time, each strip of a plane decodes that plane again from its start. A
// strip or tile in any other compression costs its decoder's set-up, its
// data and what it decodes to, at the rates measured for that decoder.
#ifndef KELVRIX_TIFFSTRIPS_H
#define KELVRIX_TIFFSTRIPS_H

#include <cstdint>

struct TiffCost {
    bool readable = false;  // the library takes the header and the first directory
    int64_t work = 0;       // in the units of jpegLayout, counted up to the first past allowed
    int64_t allowed = 0;    // the limit given and the making of every pixel of the picture once
    int64_t held = 0;       // bytes the decoder holds besides the picture at its peak
};

// The work counts each strip's or tile's scans (or its decoding), the
// reading of its data, the set-up for it, and the making of its pixels (a
// tile's all, however far it reaches past the picture). rgba: the reader has the library's RGBA reader decode the picture, a whole
// strip or tile at a time into a buffer of its own; else it reads rows
// straight into the picture, and tiles through a buffer of one tile.
TiffCost tiffCost(const unsigned char* bytes, int64_t size, int64_t limit, bool rgba);

#endif
