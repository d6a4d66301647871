/*
 * Mirrors 24-bit pixel buffers in place by swapping whole rows or 3-byte pixels, and swaps the
 * outer bytes of each pixel.
 */
#include "pixelbuffer.h"

#include <algorithm>
#include <cstddef>

namespace {

size_t rowBytes(int width)
{
    // Rows are padded to a multiple of 4 bytes: width 5 gives (120+31)/32 = 4, so 16 bytes, 15 of
    // pixels and 1 of fill.
    return static_cast<size_t>((width * 24 + 31) / 32) * 4;
}

}  // namespace

void vFlipData(unsigned char* data, int width, int height)
{
    const size_t stride = rowBytes(width);
    // With an odd height the middle row stays where it is.
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(data + i * stride, data + (i + 1) * stride, data + (height - 1 - i) * stride);
}

void hFlipData(unsigned char* data, int width, int height)
{
    const size_t stride = rowBytes(width);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data + y * stride;
        // Only the pixel bytes move; a row's fill bytes stay at its end.
        for (int j = 0; j < width / 2; ++j)
            std::swap_ranges(row + 3 * j, row + 3 * j + 3, row + 3 * (width - 1 - j));
    }
}

void bgr2rgb(unsigned char* data, int length)
{
    for (int o = 0; o < length - 2; o += 3)
        std::swap(data[o], data[o + 2]);
}
