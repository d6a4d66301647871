// SER, the plain video format of planetary imaging: a 178-byte header, the
// frames one after the other (8 bits a channel, rows without padding), and a
// trailer with one UTC time stamp per frame: the first frame's time of writing,
// then the capture times' gaps after it.
//
// The frames are written back to the disk as they come: every kWriteBackBytes
// the file waits for the bytes it started writing back before and starts those
// written since, so that little waits for the disk at any time (and the sync
// that completes the file is short) while the encoder rarely waits for bytes
// it wrote only just now.
//
// The trailer can only follow the last frame, so it is written when the file
// is completed. Until then, about twice a second of frames, the file waits
// for what it started writing back, adds the time stamps of the frames now on
// the disk to a file made beside the video (its name with ".stamps" added:
// the trailer's bytes), then counts them in its header, and starts writing
// back the frames written since. A recording that is never completed (the
// program killed) leaves a video whose header counts whole frames already
// written back, all but those of its last second or so, and the stamps
// that complete it: the video cut after the frames its header counts,
// followed by as many stamps. A completed video has no stamps file beside it.
#ifndef KELVRIX_SIMCAM_SERFILE_H
#define KELVRIX_SIMCAM_SERFILE_H

#include "videofile.h"

#include <vector>

namespace simcam {

class SerFile : public VideoFile {
public:
    static const int kHeaderSize = 178;
    static const int kColourRgb = 100;
    static const int kColourBgr = 101;
    // The header's frame count, a 32-bit number at this offset.
    static const int kFrameCountAt = 38;
    // Media time between two updates of the header's count, at least.
    static const long long kCountEveryMs = 500;
    // Bytes written between two rounds of write-back, at most.
    static const long long kWriteBackBytes = 32LL << 20;

    // How the file's waits for the disk are told: what is 0 when writing
    // bytes back starts, 1 when the file has waited for bytes to reach the
    // disk; called on the writing thread after the system's call returned,
    // so a hook that takes its time makes a slower disk. Null for none.
    using DiskHook = void (*)(int what, long long bytes);
    static void setDiskHook(DiskHook hook);

    // fps: the nominal rate, for a capture clock that starts again (see MediaClock).
    static std::unique_ptr<SerFile> open(const std::string& path, cv::Size size, int fps, PixelOrder order);
    ~SerFile() override;
    SerFile(const SerFile&) = delete;
    SerFile& operator=(const SerFile&) = delete;

    // After a failed write the file keeps the frames before it; later writes fail too.
    bool write(const uint8_t* frame, unsigned ms) override;
    bool close() override;
    unsigned frames() const override { return static_cast<unsigned>(m_counted); }
    int error() const override { return m_error; }

private:
    SerFile(int fd, int stampsFd, cv::Size size, int fps);
    // Waits for the bytes started before, then starts those up to end;
    // false (errno set) when the disk failed.
    bool writeBack(long long end);
    // Adds the stamps of the frames on the disk to the stamps file, then
    // counts them in the header; false (errno set) when a write failed.
    bool count();
    bool regular() const { return m_stampsFd >= 0; }
    // The file ends after its first frames frames.
    void cutAfter(size_t frames);

    int m_fd;
    int m_stampsFd;  // the stamps file; -1 for a pipe, which is not written back either
    cv::Size m_size;
    std::vector<uint8_t> m_packed;
    std::vector<uint64_t> m_stamps;  // UTC, 100 ns ticks since the year 1
    long long m_firstTicks = 0;      // the first frame's time stamp
    MediaClock m_clock;
    size_t m_counted = 0;       // frames the header counts (and the stamps file holds)
    long long m_started = 0;    // bytes from the start whose writing back has started
    long long m_onDisk = 0;     // bytes from the start waited for: on the disk
    long long m_countedAt = -1; // media time of the last frame counted; -1 before the first
    bool m_failed = false;
    int m_error = 0;
};

}  // namespace simcam

#endif
