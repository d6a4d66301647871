// The JPEGs the program decodes itself rather than through Qt's reader: an
// arithmetic-coded one, whose decoding time the markers cannot tell (it is
// counted as it is decoded, and stopped past the limit), and one without its
// end-of-image marker, which decoders show whole (a writer that stopped just
// before the marker) but whose last scan may be cut: the rest of a cut scan
// would show grey, without an error. Either is decoded once, as libjpeg
// decodes it.
//
// An arithmetic-coded scan the file ends in counts as cut: its coder leaves
// out the zero bytes its data would end with, and the decoder takes zeros
// past the end of the data, so where a whole scan's data ends cannot be
// told from a cut.
#ifndef KELVRIX_JPEGDECODE_H
#define KELVRIX_JPEGDECODE_H

#include "picture/jpegscans.h"

#include <cstdint>
#include <functional>

// The pixels as Qt's reader makes them: grey a byte each; colour four,
// blue, green, red and 0xFF in memory (a 32-bit RGB pixel); CMYK four, the
// inks inverted as they are stored, for the caller to make RGB of.
enum class JpegPixels { Grey, Colour, Cmyk };

enum class JpegDecodeEnd {
    Decoded,
    Cut,         // a scan's data ends before its last block (a Huffman-coded
                 // one), or the file inside an arithmetic-coded one, and more
                 // than precision is missing (any but a last scan refining
                 // coefficients all brought before); decoding stops there
    BeyondWork,  // its decoding would take more than the limit
    Refused,     // the decoder refuses it, or start returned false
};

struct JpegPictureSink {
    // Called once the size is known; false stops the decoding.
    std::function<bool(int width, int height, JpegPixels pixels)> start;
    // Where row y of the picture goes.
    std::function<unsigned char*(int y)> row;
};

// Decodes the JPEG whose markers layout tells into the sink's rows; work
// (when given) is the work counted, layout.markedWork and what the decoding
// found besides. The decoder reads the bytes once, from the start. more,
// when given, is asked once, when the work counted passes limit, for a
// larger limit (one that may have yet to come: it waits for it).
JpegDecodeEnd jpegDecode(const unsigned char* bytes, int64_t size, const JpegLayout& layout, int64_t limit,
                         const JpegPictureSink& sink, int64_t* work = nullptr,
                         std::function<int64_t()> more = nullptr);

#endif
