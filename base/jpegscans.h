// What decoding a JPEG costs, told from its markers before any of it is
// decoded, and whether a JPEG that lacks its end-of-image marker still holds
// all of its scans' data. Decoders show such a file whole (a writer that
// stopped just before the marker), but fill what a file cut inside a scan
// lacks with grey, without an error.
//
// Each scan is another pass of the decoder over the blocks it covers, so a
// small file whose scan is repeated hundreds of times over a large frame
// keeps the decoder busy for minutes: the work is counted over all scans
// (each block by the coefficients the scan codes for it, each byte of
// arithmetic-coded data besides), in units of about one block of a DC
// scan, against a limit set by the largest picture the program opens.
#ifndef KELVRIX_JPEGSCANS_H
#define KELVRIX_JPEGSCANS_H

#include <cstdint>

struct JpegLayout {
    bool ended = false;       // the decoder reaches the end-of-image marker
    int64_t work = 0;         // counted up to the first unit past the limit given
    int64_t frameBuffer = 0;  // the coefficients of the whole picture
    int64_t wholeBuffer = 0;  // frameBuffer when the decoder keeps it (a picture
                              // taken in more than one scan), else 0
};

// Follows the markers as libjpeg reads them: outside a scan any bytes up to
// the next marker are skipped, as are fill bytes, stuffed zeros and segments
// by their length (one shorter than its length field skips nothing); inside
// a scan only a marker that is no restart ends it. The walk stops where the
// decoder would stop with an error, and once the work exceeds limit.
JpegLayout jpegLayout(const unsigned char* bytes, int64_t size, int64_t limit);

// The most work one picture may take: about thirty-two passes over the
// blocks of a grey picture of pixels. The encoders' usual progressive
// scripts take fifteen (grey) to twenty-seven (CMYK at full resolution) at
// the largest size each opens at, when Huffman-coded; arithmetic-coded, about
// three times that.
int64_t jpegWorkLimit(int64_t pixels);

// Whether the last scan of a JPEG without its end marker holds all of its
// data (only it can be cut): a scan that refines coefficients every one of
// which an earlier scan brought is taken as whole, since a cut there loses
// precision, not part of the picture; any other is entropy-decoded alone
// (a refinement with the scans before it), shown at an eighth of its size;
// the decoder holds the coefficients of the whole picture (frameBuffer)
// when there are several scans. False when its data ends before its last
// block, or the decoder refuses the file.
bool jpegScansComplete(const unsigned char* bytes, int64_t size);

#endif
