// JPEG for the simulated cameras, through libjpeg: what their sensors send
// (Motion-JPEG) and what the network library's decoder reads back. Any
// thread; no state between calls.
#ifndef KELVRIX_SIMCAM_JPEGCODEC_H
#define KELVRIX_SIMCAM_JPEGCODEC_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simcam {

// Packed R,G,B rows (stride bytes apart) as a baseline JPEG: the given
// quality, colour at half resolution both ways, the standard Huffman tables,
// and a restart marker every restartInterval MCUs (0: none). Empty on failure.
std::vector<uint8_t> compressJpeg(const uint8_t* rgb, int width, int height, size_t stride, int quality,
                                  unsigned restartInterval);

// A JPEG into B,G,R rows padded to 4 bytes. A picture libjpeg reads to its
// end counts, warnings included (stray bytes before a marker, a missing end
// marker); false when it gives up or the picture is empty.
bool decompressJpegBgr(const uint8_t* data, size_t size, std::vector<uint8_t>& bgr, int& width, int& height);

}  // namespace simcam

#endif
