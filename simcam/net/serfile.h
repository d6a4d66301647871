// SER, the plain video format of planetary imaging: a 178-byte header, the
// frames one after the other (8 bits a channel, rows without padding), and a
// trailer with one UTC time stamp per frame: the first frame's time of writing,
// then the capture times' gaps after it. The frame count in the header is
// written when the file is completed.
#ifndef KELVRIX_SIMCAM_SERFILE_H
#define KELVRIX_SIMCAM_SERFILE_H

#include "videofile.h"

#include <cstdio>
#include <vector>

namespace simcam {

class SerFile : public VideoFile {
public:
    static const int kHeaderSize = 178;
    static const int kColourRgb = 100;
    static const int kColourBgr = 101;

    // fps: the nominal rate, for a capture clock that starts again (see MediaClock).
    static std::unique_ptr<SerFile> open(const std::string& path, cv::Size size, int fps, PixelOrder order);
    ~SerFile() override;

    // After a failed write the file keeps the frames before it; later writes fail too.
    bool write(const uint8_t* frame, unsigned ms) override;
    bool close() override;
    unsigned frames() const override { return static_cast<unsigned>(m_stamps.size()); }
    int error() const override { return m_error; }

private:
    SerFile(std::FILE* file, cv::Size size, int fps);

    std::FILE* m_file;
    cv::Size m_size;
    std::vector<uint8_t> m_packed;
    std::vector<uint64_t> m_stamps;  // UTC, 100 ns ticks since the year 1
    long long m_firstTicks = 0;      // the first frame's time stamp
    MediaClock m_clock;
    bool m_failed = false;
    int m_error = 0;
};

}  // namespace simcam

#endif
