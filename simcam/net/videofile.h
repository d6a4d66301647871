// A video file being written: MP4 (H.264) or SER, chosen by the file's
// extension. Frames are 24-bit with rows padded to 4 bytes, in the byte order
// the file was opened with. A failed write (a full disk) is reported, never
// fatal, and leaves a file that holds every frame it counts.
#ifndef KELVRIX_SIMCAM_VIDEOFILE_H
#define KELVRIX_SIMCAM_VIDEOFILE_H

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace simcam {

enum class PixelOrder { RGB, BGR };

class VideoFile {
public:
    virtual ~VideoFile() = default;
    // ms: the frame's capture time, in milliseconds from any fixed start.
    virtual bool write(const uint8_t* frame, unsigned ms) = 0;
    // Completes the file; false when that failed. The file then holds the
    // frames it counts and nothing torn after them.
    virtual bool close() = 0;
    // Frames the file holds for good: on the disk, readable whatever stops
    // the recording from now on. After close, every frame the file holds.
    virtual unsigned frames() const = 0;
    // The system's error number of the first write that failed; 0 for none.
    virtual int error() const = 0;
};

// The times frames get in a file, in milliseconds from the first frame:
// the gaps between capture times, so that a frame dropped on the way leaves
// its time empty. A capture clock that starts again (a camera that restarts
// its stream) goes on from the last time by one nominal frame period.
class MediaClock {
public:
    explicit MediaClock(int fps) : m_periodMs(std::max(1, 1000 / std::max(1, fps))) {}
    long long next(unsigned ms);
    long long period() const { return m_periodMs; }

private:
    const long long m_periodMs;
    long long m_last = -1;  // the media time of the last frame; -1 before the first
    unsigned m_lastMs = 0;
};

// Null when the extension is neither .mp4 nor .ser (any case), the size is
// not positive, or the file cannot be made or its header not written (no
// file is left behind then); errno then holds the system's reason (EINVAL
// for a name or size refused here, 0 when the encoder refused). A frame rate
// below 1 is taken as 1. A file completed without a frame is removed: a
// recording that got none leaves no file.
std::unique_ptr<VideoFile> openVideoFile(const std::string& path, cv::Size size, int fps, PixelOrder order);

// Writes every byte, going on after a short write (a disk that fills up
// during it); false with errno set when a write fails.
bool writeAll(int fd, const void* data, size_t size);

// Removes the file open as fd from wherever it is now (moved, with its
// folder or alone, it goes from its new place); a file that has taken its
// old name since stays.
void removeOpenFile(int fd);

}  // namespace simcam

#endif
