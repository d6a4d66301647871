// How a simulated UVC camera puts a picture on the wire: Motion-JPEG (with or
// without its Huffman tables, which many cameras leave out and the host must
// supply) or uncompressed YUYV 4:2:2 with BT.601 video levels.
#ifndef KELVRIX_SIMUVC_UVCFRAMES_H
#define KELVRIX_SIMUVC_UVCFRAMES_H

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace simuvc {

// rgb: 8-bit R,G,B. The stream ends with its end-of-image marker.
std::vector<uint8_t> encodeMjpeg(const cv::Mat& rgb, bool huffmanTables);
// Writes width x height x 2 bytes: Y0 U Y1 V for each pair of pixels.
void encodeYuyv(const cv::Mat& rgb, uint8_t* out);

}  // namespace simuvc

#endif
