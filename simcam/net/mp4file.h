// MP4 through OpenCV's video writer: H.264 when the FFmpeg back end has an
// encoder for it, else MPEG-4 part 2. H.264 pictures need even sizes, so an
// odd width or height gets one more column or row, a copy of the last.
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
    bool close() override;

private:
    Mp4File(const std::string& path, cv::Size size, PixelOrder order);

    std::string m_path;
    cv::Size m_size;
    PixelOrder m_order;
    cv::VideoWriter m_writer;
    cv::Mat m_bgr;
    cv::Mat m_even;
};

}  // namespace simcam

#endif
