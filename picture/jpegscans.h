// What decoding a JPEG costs, told from its markers before any of it is
// decoded.
//
// Each scan is another pass of the decoder over the blocks it covers, and
// what a block costs depends on the kind of scan and its coefficients more
// than on its bytes: data cut short is filled in, and an arithmetic-coded
// decision that is always the same takes next to no data. So the work is
// counted for each scan from its blocks, the coefficients it codes for each,
// its restarts and its bytes, with weights measured on the decoder, in
// nanoseconds of its time; the blocks are then turned into pixels once. The
// limit is what the largest picture the program opens costs.
//
// One part the markers cannot tell: how large an arithmetic-coded
// coefficient (or a DC coefficient's difference from the one before) is,
// which sets how many decisions it takes (up to thirty).
// The program decodes such a JPEG itself (jpegDecode) and counts them as it
// goes; a reader that cannot be watched (the TIFF library's) is charged
// their dearest.
#ifndef KELVRIX_JPEGSCANS_H
#define KELVRIX_JPEGSCANS_H

#include <cstdint>


struct JpegLayout {
    bool ended = false;        // the decoder reaches the end-of-image marker
    bool arithmetic = false;   // arithmetic-coded
    int64_t work = 0;          // the most decoding takes, arithmetic-coded
                               // coefficients at their dearest
    int64_t markedWork = 0;    // work without those coefficients' values: what
                               // decoding takes whatever the data holds
    int64_t scans = 0;         // the scans the walk reached
    bool lastRefinesAll = false;  // the last scan refines coefficients every one
                                  // of which an earlier scan brought
    int64_t frameBuffer = 0;   // the coefficients of the whole picture
    int64_t wholeBuffer = 0;   // frameBuffer when the decoder keeps it (a picture
                               // taken in more than one scan), else 0
};

// Follows the markers as libjpeg reads them: outside a scan any bytes up to
// the next marker are skipped, as are fill bytes, stuffed zeros and segments
// by their length (one shorter than its length field skips nothing); inside
// a scan only a marker that is no restart ends it. The walk stops where the
// decoder would stop with an error, and once markedWork exceeds limit; both
// counts stop growing past it.
JpegLayout jpegLayout(const unsigned char* bytes, int64_t size, int64_t limit);

// The most work one picture of so many pixels may take: what a grey
// baseline picture of them costs, its data as dense as a photo's at the
// highest quality.
int64_t jpegWorkLimit(int64_t pixels);

// The work of decoding so many bytes of a sequential Huffman-coded scan's
// data, besides its blocks.
int64_t jpegHuffmanDataWork(int64_t bytes);

// The work an arithmetic-coded coefficient adds to markedWork, from what its
// decoding found: an AC coefficient of value v (before its scan's shift), or
// the difference v of a DC coefficient from the one before it. Its
// decisions follow the bits of its magnitude (at most 32768, 16 bits):
// about 7 ns a bit and 20 for the coefficient, 8 a bit of a DC difference.
// Inline: the decoding counts every coefficient.
inline int64_t jpegDecisionWork(int v, bool dc)
{
    const unsigned magnitude = static_cast<unsigned>(v < 0 ? -v : v);
    const int64_t bits = magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
    return dc ? bits * 8 : 20 + bits * 7;
}

#endif
