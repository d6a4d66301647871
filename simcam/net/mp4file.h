// MP4 through OpenCV's video writer: H.264 when the FFmpeg back end has an
// encoder for it, else MPEG-4 part 2. H.264 pictures need even sizes, so an
// odd width or height gets one more column or row, a copy of the last.
// Frames are refused while the disk lacks room to complete the file with
// them (see roomForAnotherFrame), so a full disk leaves a playable file.
#ifndef KELVRIX_SIMCAM_MP4FILE_H
#define KELVRIX_SIMCAM_MP4FILE_H

#include "videofile.h"

#include <opencv2/videoio.hpp>

namespace simcam {

class Mp4File : public VideoFile {
public:
    static std::unique_ptr<Mp4File> open(const std::string& path, cv::Size size, int fps, PixelOrder order);
    // The codec new files get: "avc1" (H.264) or "mp4v".
    static const char* codec();

    bool write(const uint8_t* frame, unsigned ms) override;
    // False when the file lacks its index, as after a write that failed.
    bool close() override;
    // Whether the file at path carries the index of a complete MP4 file.
    static bool hasIndex(const std::string& path);

private:
    Mp4File(const std::string& path, cv::Size size, PixelOrder order);
    bool roomForAnotherFrame();

    std::string m_path;
    cv::Size m_size;
    PixelOrder m_order;
    cv::VideoWriter m_writer;
    cv::Mat m_bgr;
    cv::Mat m_even;
    unsigned long long m_headerBytes = 0;  // on the disk when the writer opened
    double m_guessBytes;          // a compressed frame before the encoder has output any
    long long m_framesIn = 0;     // frames handed to the encoder
    long long m_heldBack = -1;    // frames handed in before its first output reached the disk
};

}  // namespace simcam

#endif
