// MP4 written through libavformat and libavcodec: H.264 when the x264
// encoder is there, else MPEG-4 Visual. The encoder is set up for live
// recording: a fast preset, constant quality, a short lookahead and a few
// threads, so its speed and memory stay within what a recording can spend.
// H.264 pictures need even sizes, so an odd width or height gets one more
// column or row, a copy of the last. Frames are refused while the disk lacks
// room to complete the file with them (see roomForAnotherFrame), so a full
// disk leaves a playable file.
#ifndef KELVRIX_SIMCAM_MP4FILE_H
#define KELVRIX_SIMCAM_MP4FILE_H

#include "videofile.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace simcam {

class Mp4File : public VideoFile {
public:
    static std::unique_ptr<Mp4File> open(const std::string& path, cv::Size size, int fps, PixelOrder order);
    // The codec new files get: "avc1" (H.264) or "mp4v".
    static const char* codec();

    ~Mp4File() override;
    Mp4File(const Mp4File&) = delete;
    Mp4File& operator=(const Mp4File&) = delete;

    // ms is not used: frames are taken as evenly spaced at the opened rate.
    bool write(const uint8_t* frame, unsigned ms) override;
    // False when the file lacks its index, as after a write that failed.
    bool close() override;
    // Whether the file at path carries the index of a complete MP4 file.
    static bool hasIndex(const std::string& path);

private:
    Mp4File(const std::string& path, cv::Size size, PixelOrder order);
    bool start(int fps);
    bool roomForAnotherFrame() const;
    void toPicture(const uint8_t* frame);
    // Hands a picture (null: the end) to the encoder and writes what it gives back.
    bool encode(const AVFrame* picture);
    void release();

    std::string m_path;
    cv::Size m_size;
    PixelOrder m_order;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_picture = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_convert = nullptr;
    cv::Mat m_even;  // an odd-sized frame with its extra column or row
    bool m_headerWritten = false;
    bool m_writeFailed = false;
    long long m_framesIn = 0;           // pictures handed to the encoder
    long long m_packetsOut = 0;         // compressed frames written to the file
    unsigned long long m_bytesOut = 0;  // their bytes
    unsigned long long m_largest = 0;   // the largest of them
};

}  // namespace simcam

#endif
