// Dark-field correction: averages frames taken with the lens covered into a
// dark frame, lists the pixels of that frame that stand out as dead or hot,
// and from then on subtracts the dark frame from every frame and repairs the
// listed pixels from their four neighbours.
//
// Frames are 3 bytes a pixel with rows padded to a multiple of 4 bytes; the
// dark frame is tightly packed. No lock: the thread that handles frames feeds
// and corrects them, the GUI thread starts collections and switches the
// correction (for USB cameras both are the GUI thread).
#ifndef KELVRIX_LXDFC_H
#define KELVRIX_LXDFC_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class LxDfc {
public:
    // Progress: (context, frames summed, frames to average, null).
    // Finished: (context, width, height, the dark frame).
    using Callback = void (*)(void* context, int a, int b, unsigned char* data);

    // Sums are 16-bit, so at most this many frames average exactly.
    static constexpr int kMaxFrames = 257;

    LxDfc() = default;
    virtual ~LxDfc() = default;
    LxDfc(const LxDfc&) = delete;
    LxDfc& operator=(const LxDfc&) = delete;

    // Starts a collection over that many frames (false), or, while one runs,
    // finishes it with the frames summed so far (true). A size that is not
    // positive starts nothing (true).
    bool initDfc(long width, long height, int frames, Callback callback, void* context);
    // Adds one frame to a running collection (false: the frame went into the
    // average and stays uncorrected); true when no collection runs.
    bool dfcRender(const unsigned char* frame);
    // Corrects one frame in place when a dark frame exists and correction is on.
    void dfc(unsigned char* frame);
    // Subtracts the dark frame (a larger dark byte gives 0; none when null) and repairs the listed pixels.
    void dfc(unsigned char* frame, const unsigned char* dark, long width, long height) const;

    bool isDfcReady() const { return !m_dark.empty(); }
    void enableDfc(bool on) { m_enabled = on; }
    bool isDfcEnabled() const { return m_enabled; }

    // The listed pixels (x, y), in the order found; collections add to it.
    const std::vector<std::pair<int64_t, int64_t>>& deadPixels() const { return m_deadPixels; }

private:
    void finish();
    void calcDeadPixel();

    int m_frames = 0;
    void* m_context = nullptr;
    int64_t m_width = 0;
    int64_t m_height = 0;
    bool m_enabled = false;
    uint16_t m_count = 0;
    std::vector<uint16_t> m_sums;      // width x height x 3, only while collecting
    std::vector<unsigned char> m_dark; // width x height x 3, rows not padded
    bool m_darkBlank = false;          // every byte of the dark frame is 0
    Callback m_callback = nullptr;
    std::vector<std::pair<int64_t, int64_t>> m_deadPixels;
};

#endif
