// Where the JPEG data of a TIFF's first picture lies. The TIFF library
// decodes each JPEG-compressed strip or tile as a JPEG of its own, so the
// work of the picture is that of all of them together, however many point
// at the same bytes.
#ifndef KELVRIX_TIFFSTRIPS_H
#define KELVRIX_TIFFSTRIPS_H

#include <cstdint>
#include <functional>

// Hands the offset and length (cut to the file) of each strip or tile of
// the first picture, when it is JPEG-compressed, to f until f returns false.
// Classic and big TIFF, either byte order; a strip without its byte count
// runs to the end of the file. Nothing for a file that is no TIFF.
void forEachTiffJpegStrip(const unsigned char* bytes, int64_t size, const std::function<bool(int64_t, int64_t)>& f);

#endif
