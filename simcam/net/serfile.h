// SER, the plain video format of planetary imaging: a 178-byte header, the
// frames one after the other (8 bits a channel, rows without padding), and a
// trailer with one UTC time stamp per frame: the first frame's time of writing,
// then the capture times' gaps after it.
//
// The trailer can only follow the last frame, so it is written when the file
// is completed. Until then, with the first frame and then about once a second
// of frames, the time stamps of the frames written are added to a file made
// beside the video (its name with ".stamps" added: the trailer's bytes), and
// then the header counts them. A recording that is never
// completed (the program killed) leaves a video whose header counts whole
// frames, all but those of its last second, and the stamps that complete it:
// the video cut after the frames its header counts, followed by as many
// stamps. A completed video has no stamps file beside it.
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
    // Media time between two updates of the header's count, at most.
    static const long long kCountEveryMs = 1000;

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
    // Adds the stamps of the frames written to the stamps file, then counts
    // them in the header; false (errno set) when a write failed.
    bool count();
    // The file ends after its first frames frames.
    void cutAfter(size_t frames);

    int m_fd;
    int m_stampsFd;  // the stamps file; -1 for a pipe
    cv::Size m_size;
    std::vector<uint8_t> m_packed;
    std::vector<uint64_t> m_stamps;  // UTC, 100 ns ticks since the year 1
    long long m_firstTicks = 0;      // the first frame's time stamp
    MediaClock m_clock;
    size_t m_counted = 0;       // frames the header counts (and the stamps file holds)
    long long m_countedAt = -1; // media time of the last frame counted; -1 before the first
    bool m_failed = false;
    int m_error = 0;
};

}  // namespace simcam

#endif
