// How a simulated UVC camera puts a picture on the wire: Motion-JPEG (with or
// without its Huffman tables, which many cameras leave out and the host must
// supply; optionally with the stray bytes webcams send), uncompressed
// YUYV 4:2:2, NV12 and YU12 4:2:0 with BT.601 video levels, and the grey
// formats GREY and Y16 (little-endian words of 16 bits or fewer) of
// monochrome cameras.
#ifndef KELVRIX_SIMUVC_UVCFRAMES_H
#define KELVRIX_SIMUVC_UVCFRAMES_H

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace simuvc {

// What a camera adds to its Motion-JPEG besides the picture; libjpeg skips it
// with a warning (stray bytes before a marker) or without (after the end).
enum class JpegHabit {
    None,
    Padding,      // zeros after the end-of-image marker
    EveryMarker,  // a restart marker every eight MCUs, two stray bytes before each, and padding
    // A restart marker every MCU row, and a few stray bytes (mostly 1 to 4,
    // at times up to 10) before one of them, in some frames two: other
    // markers and counts every frame, as the most common webcams send them.
    SomeMarkers,
};
// rgb: 8-bit R,G,B. The seed picks where and how many stray bytes SomeMarkers puts.
std::vector<uint8_t> encodeMjpeg(const cv::Mat& rgb, bool huffmanTables, JpegHabit habit = JpegHabit::None, uint32_t seed = 0);
// How a damaged Motion-JPEG frame looks: its end-of-image marker missing, a
// run of bytes in the scan that is no Huffman code, or bytes of the scan
// changed on the way, as over a failing cable (where, from the seed).
enum class JpegDamage { NoEndMarker, CorruptData, FlippedBits };
void damageMjpeg(std::vector<uint8_t>& jpeg, JpegDamage damage, uint32_t seed = 0);
// Writes width x height x 2 bytes: Y0 U Y1 V for each pair of pixels.
void encodeYuyv(const cv::Mat& rgb, uint8_t* out);
// The uncompressed formats by their V4L2 code (YUYV, GREY, Y16, NV12, YUV420):
// the bytes of one frame, and the frame written into `out`. Y16 samples have
// `bits` of precision, in the low bits of each word.
size_t rawFrameBytes(uint32_t fourcc, int width, int height);
void encodeRaw(uint32_t fourcc, const cv::Mat& rgb, uint8_t* out, int bits = 16);
// The grey level a monochrome sensor gives for a colour (BT.601 weights, full range).
cv::Mat greyOf(const cv::Mat& rgb);

}  // namespace simuvc

#endif
