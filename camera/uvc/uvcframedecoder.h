// Turns one UVC frame into 24-bit RGB with rows padded to a multiple of 4
// bytes. Motion-JPEG goes through libjpeg with an error manager of our own
// (frames without Huffman tables take the standard ones). Many webcams send a
// few stray bytes before markers: a frame whose only warnings are such bytes
// is shown when they look like a camera's habit, judged warning by warning
// from the first frame on (see strayBytesAreHabit). A scan damaged on the way
// goes astray and ends at a marker early or late, which shows as another
// warning or as more and larger counts of stray bytes: such a frame, and one
// cut short (no end-of-image marker), is refused instead of shown with grey
// fill or smeared blocks. The uncompressed formats go through OpenCV: YUYV
// 4:2:2, NV12 and YU12 (4:2:0) with BT.601 video levels, GREY, and Y16
// (little-endian grey words, shown over the range the stream's samples show
// the sensor has: 10, 12, 14 or 16 bits). One decoder per stream: it learns
// the Y16 range from its frames.
#ifndef KELVRIX_CAMERA_UVC_UVCFRAMEDECODER_H
#define KELVRIX_CAMERA_UVC_UVCFRAMEDECODER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

class UvcFrameDecoder {
public:
    UvcFrameDecoder();
    ~UvcFrameDecoder();
    UvcFrameDecoder(const UvcFrameDecoder&) = delete;
    UvcFrameDecoder& operator=(const UvcFrameDecoder&) = delete;

    // Bytes of one RGB row.
    static size_t rowBytes(int width) { return ((static_cast<size_t>(width) * 24 + 31) / 32) * 4; }
    // Whether frames of a V4L2 pixel format can be decoded here.
    static bool decodable(uint32_t fourcc);
    // The relative cost of decoding a pixel of the format: lower is cheaper.
    static int cost(uint32_t fourcc);

    // Where a frame is decoded to: for a frame of width x height, a buffer of
    // rowBytes(width) * height bytes, or null to refuse the frame. Asked
    // once per frame, once its size is known.
    using Target = std::function<uint8_t*(int width, int height)>;

    // width and height: the stream's format; a Motion-JPEG frame may carry
    // another size, and they come back as the frame's own (a frame claiming
    // more than four times the format's pixels is refused as damaged). False
    // for a frame that cannot be decoded whole (fault() says why): the
    // target's buffer may then hold part of it.
    bool decode(uint32_t fourcc, const uint8_t* data, size_t size, int& width, int& height, const Target& target);
    // The same into rgb, resized only when the size changes.
    bool decode(uint32_t fourcc, const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& rgb);
    // rgb made the size of a frame of width x height (resized only when
    // that changes); its pixels.
    static uint8_t* sized(std::vector<uint8_t>& rgb, int width, int height);
    // Why the last frame was refused; empty after a frame that decoded.
    const std::string& fault() const { return m_fault; }
    // Stray bytes passed over in the last frame that decoded.
    int passedStrayBytes() const { return m_passed; }

    struct Jpeg;
    // One of libjpeg's warnings of stray bytes: how many it skipped, and the
    // marker it found after them (0xD0-0xD7 restart, 0xD9 end of image).
    struct Stray {
        int bytes = 0;
        int marker = 0;
    };
    // Whether the stray bytes of a frame with that many restart markers are
    // a camera's habit rather than a scan gone astray.
    static bool strayBytesAreHabit(const std::vector<Stray>& strays, int restartMarkers);

private:
    bool decodeJpeg(const uint8_t* data, size_t size, int& width, int& height, const Target& target);
    // The target's buffer for a frame of that size; null (and the fault
    // said) when it refused.
    uint8_t* bufferFor(const Target& target, int width, int height);
    // The bits of precision of the stream's Y16 samples, with a frame's.
    int y16Precision(const cv::Mat& deep);

    std::unique_ptr<Jpeg> m_jpeg;
    std::string m_fault;
    int m_passed = 0;
    std::vector<uint8_t> m_grey;  // Y16 brought to 8 bits
    int m_y16Max = 0;              // the largest Y16 sample of the stream
};

#endif
