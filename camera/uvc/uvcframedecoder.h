// Turns one UVC frame into 24-bit RGB with rows padded to a multiple of 4
// bytes. Motion-JPEG goes through libjpeg with an error manager of our own
// (frames without Huffman tables take the standard ones): a frame whose only
// warnings are stray bytes before a marker is shown, as many webcams send one
// on every frame; a frame cut short (no end-of-image marker) or with corrupt
// entropy-coded data is refused instead of shown with grey fill. The
// uncompressed formats go through OpenCV: YUYV 4:2:2, NV12 and YU12 (4:2:0)
// with BT.601 video levels, GREY, and Y16 (16-bit little-endian grey, shown by
// its high byte). One decoder per thread.
#ifndef KELVRIX_CAMERA_UVC_UVCFRAMEDECODER_H
#define KELVRIX_CAMERA_UVC_UVCFRAMEDECODER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // Warnings passed over in the last frame that decoded (stray bytes before a marker).
    int passedWarnings() const { return m_passed; }

    struct Jpeg;

private:
    bool decodeJpeg(const uint8_t* data, size_t size, int& width, int& height, const Target& target);
    // The target's buffer for a frame of that size; null (and the fault
    // said) when it refused.
    uint8_t* bufferFor(const Target& target, int width, int height);

    std::unique_ptr<Jpeg> m_jpeg;
    std::string m_fault;
    int m_passed = 0;
    std::vector<uint8_t> m_grey;  // Y16 brought to 8 bits
};

#endif
