// The border between a caller's raw frame buffers and the three-channel 8-bit
// images the composition engines work on. Stateless: any thread may call it.
#ifndef KELVRIX_IMAGEPRO_FRAMEFMT_H
#define KELVRIX_IMAGEPRO_FRAMEFMT_H

#include <opencv2/core.hpp>

// Layout of a caller's frame buffer. Any other value is read as eFmtRgb24.
enum eImageproFormat : int {
    eFmtRgb24 = 0,   // 3 samples of 8 bits
    eFmtRgb48 = 1,   // 3 samples of 16 bits
    eFmtRgba32 = 2,  // 4 samples of 8 bits
    eFmtRgba64 = 3,  // 4 samples of 16 bits
};

// Bytes per row of a buffer whose rows are padded to a multiple of 4 bytes.
int paddedStride(int width, int bitsPerPixel);

// Views or converts a buffer of height rows into a three-channel image. A stride
// of 0 means rows padded to 4 bytes. For eFmtRgb24 the result shares the
// caller's memory (copy it before the buffer goes away); every other layout
// gives a new image. With narrow set, 16-bit samples become 8-bit (v / 257,
// rounded); without it they keep their 16-bit values.
cv::Mat infmtmat(eImageproFormat format, void* data, int width, int height, int stride, bool narrow);

// Turns a three-channel 8-bit image into the given layout. For eFmtRgb24 the
// result shares the image; a fourth sample is written as full scale. With widen
// set, 8-bit samples are stretched to the 16-bit range (x 257).
cv::Mat outfmtmat(eImageproFormat format, const cv::Mat& image, bool widen);

#endif
