// Arbitrary bytes as the frames of one UVC stream, as the capture thread
// decodes them: the first byte picks the pixel format and the stream's size,
// the rest is split into frames at each "FRAME" separator, all through one
// decoder so that what it learns of the stream (the range of its Y16
// samples) and its state after a refused frame are exercised too. Whatever
// the bytes, each frame decodes into the buffer given for its size or is
// refused with a reason.
#include "camera/uvc/uvcframedecoder.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const uint32_t formats[] = {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_NV12,
                                       V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_Y16};
    const uint32_t fourcc = formats[(data[0] & 0x0F) % (sizeof formats / sizeof formats[0])];
    // Small sizes, so that a short input can fill a raw frame.
    const int formatWidth = 8 * (1 + ((data[0] >> 4) & 0x3)), formatHeight = 8 * (1 + (data[0] >> 6));
    static const char separator[] = "FRAME";
    const uint8_t* end = data + size;
    const uint8_t* frame = data + 1;
    UvcFrameDecoder decoder;
    std::vector<uint8_t> buffer;
    while (frame <= end) {
        const uint8_t* next = std::search(frame, end, separator, separator + 5);
        int w = formatWidth, h = formatHeight;
        size_t asked = 0;
        const bool ok = decoder.decode(fourcc, frame, static_cast<size_t>(next - frame), w, h, [&](int width, int height) {
            asked = UvcFrameDecoder::rowBytes(width) * static_cast<size_t>(height);
            return UvcFrameDecoder::sized(buffer, width, height);
        });
        if (ok && (asked == 0 || asked != UvcFrameDecoder::rowBytes(w) * static_cast<size_t>(h) || !decoder.fault().empty()))
            std::abort();  // a frame shown without a buffer of its size
        if (!ok && decoder.fault().empty())
            std::abort();  // a refusal without its reason
        if (next == end)
            break;
        frame = next + 5;
    }
    return 0;
}
