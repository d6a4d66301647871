// Turns one UVC frame into 24-bit RGB with rows padded to a multiple of 4
// bytes: Motion-JPEG through TurboJPEG (frames without Huffman tables take
// the standard ones; a frame with a damaged or missing part fails instead of
// decoding with grey fill), YUYV 4:2:2 through OpenCV. One decoder per thread.
#ifndef KELVRIX_CAMERA_UVC_UVCFRAMEDECODER_H
#define KELVRIX_CAMERA_UVC_UVCFRAMEDECODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

class UvcFrameDecoder {
public:
    UvcFrameDecoder();
    ~UvcFrameDecoder();
    UvcFrameDecoder(const UvcFrameDecoder&) = delete;
    UvcFrameDecoder& operator=(const UvcFrameDecoder&) = delete;

    // Bytes of one RGB row.
    static size_t rowBytes(int width) { return ((static_cast<size_t>(width) * 24 + 31) / 32) * 4; }

    // width and height: the stream's format; a Motion-JPEG frame may carry
    // another size, and they come back as the frame's own (a frame claiming
    // more than four times the format's pixels is refused as damaged). rgb is resized
    // only when the size changes. False for a frame that cannot be decoded
    // whole: rgb may then hold part of it.
    bool decode(uint32_t fourcc, const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& rgb);

private:
    void* m_jpeg;  // the TurboJPEG decompressor
};

#endif
