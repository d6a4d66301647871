// A video file being written: MP4 (H.264) or SER, chosen by the file's
// extension. Frames are 24-bit with rows padded to 4 bytes, in the byte order
// the file was opened with. A failed write (a full disk) is reported, never fatal.
#ifndef KELVRIX_SIMCAM_VIDEOFILE_H
#define KELVRIX_SIMCAM_VIDEOFILE_H

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace simcam {

enum class PixelOrder { RGB, BGR };

class VideoFile {
public:
    virtual ~VideoFile() = default;
    // ms: the frame's time, in milliseconds from any fixed start.
    virtual bool write(const uint8_t* frame, unsigned ms) = 0;
    // Completes the file; false when that failed.
    virtual bool close() = 0;
};

// Null when the extension is neither .mp4 nor .ser (any case), the size is
// not positive, or the file cannot be made. A frame rate below 1 is taken as 1.
std::unique_ptr<VideoFile> openVideoFile(const std::string& path, cv::Size size, int fps, PixelOrder order);

}  // namespace simcam

#endif
