// The newest finished frame of a stream, in two buffers: the pump fills one
// while a pull copies the other. Frames are 24-bit with rows padded to 4 bytes.
#ifndef KELVRIX_SIMCAM_FRAMESTORE_H
#define KELVRIX_SIMCAM_FRAMESTORE_H

#include <opencv2/core.hpp>

#include <cstdint>
#include <mutex>
#include <vector>

namespace simcam {

struct FrameMeta {
    cv::Size size;
    unsigned seq = 0;
    uint64_t timestampUs = 0;
};

class FrameStore {
public:
    // The buffer to fill next, for a picture of this size. Pump thread only.
    uint8_t* back(cv::Size size);
    // Makes the filled buffer the newest frame; returns its number.
    unsigned publish(uint64_t timestampUs);
    // Forgets the newest frame: after a resolution change no frame of the old size is handed out.
    void clear();
    // Copies the newest frame into dst (when not null) and tells its size and
    // number. False when there is no frame of the expected size.
    bool copy(void* dst, cv::Size expected, FrameMeta* meta) const;

private:
    mutable std::mutex m_mutex;  // the newest frame, not the back buffer
    std::vector<uint8_t> m_front;
    std::vector<uint8_t> m_back;
    FrameMeta m_frontMeta;
    cv::Size m_backSize;
    bool m_valid = false;
    unsigned m_seq = 0;
};

}  // namespace simcam

#endif
