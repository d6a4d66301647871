// The border between the camera's raw frame buffers and the three-channel
// 8-bit images the composition engines work on. No state, no lock: any thread
// may call these.
#ifndef KELVRIX_IMAGEPROFORMAT_H
#define KELVRIX_IMAGEPROFORMAT_H

#include <opencv2/core.hpp>

// Frame layout by value: 0 24-bit RGB, 1 48-bit (3 x 16), 2 32-bit (4 x 8),
// 3 64-bit (4 x 16). Any other value is read as 0.
enum eImageproFormat : int {};

// A raw buffer of height rows, stride bytes apart (0: rows padded to a
// multiple of 4 bytes), as a three-channel image. Layout 0 returns a header
// over the caller's buffer, so callers copy it before the buffer is reused;
// the other layouts return a new image. narrow8 turns 16-bit samples into
// 8-bit ones (v / 257, rounded).
cv::Mat infmtmat(eImageproFormat format, void* data, int width, int height, int stride, bool narrow8);

// A three-channel 8-bit image in the given layout. Layout 0 shares the
// image's pixels; widen16 scales 8-bit samples to the full 16-bit range.
cv::Mat outfmtmat(eImageproFormat format, const cv::Mat& image, bool widen16);

#endif
