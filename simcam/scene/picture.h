// What a camera's settings do to its picture: exposure, gain and white balance
// scale the light, hue and saturation turn and stretch the colours (or drop
// them, for monochrome), then levels, gamma, contrast and brightness shape the
// tones; flips mirror the result. Written straight into the caller's frame.
#ifndef KELVRIX_SIMSCENE_PICTURE_H
#define KELVRIX_SIMSCENE_PICTURE_H

#include <opencv2/core.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace simscene {

enum class ChannelOrder { RGB, BGR };

struct PictureSettings {
    double exposure = 1.0;                    // light collected relative to the specimen's own levels
    std::array<double, 3> wbGains {1, 1, 1};  // R, G, B
    int hue = 0;                              // degrees
    int saturation = 128;                     // 128 keeps the colours
    int brightness = 0;                       // added to the tones
    int contrast = 0;                         // percent more (or less) spread around mid grey
    int gamma = 100;                          // 100 is linear; more lifts the mid tones
    std::array<uint16_t, 4> levelLow {0, 0, 0, 0};          // R, G, B, grey: input mapped to black
    std::array<uint16_t, 4> levelHigh {255, 255, 255, 255}; // ... and to white
    bool mono = false;
    bool hflip = false;
    bool vflip = false;

    bool operator==(const PictureSettings& o) const;
    bool operator!=(const PictureSettings& o) const { return !(*this == o); }
};

// Bytes of one row of a 24-bit frame, padded to a multiple of 4.
inline size_t rowBytes24(int width)
{
    return ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
}

// Not thread-safe: one per frame producer.
class Picture {
public:
    Picture();

    // Rebuilds the colour matrix and tone table only when the settings change.
    void set(const PictureSettings& settings, ChannelOrder order);
    // Writes the view (R,G,B) as a 24-bit frame with rows of `stride` bytes.
    void apply(const cv::Mat& view, uint8_t* frame, size_t stride);

private:
    PictureSettings m_settings;
    ChannelOrder m_order = ChannelOrder::RGB;
    cv::Matx34f m_matrix;
    bool m_toneTable = false;  // tones need the table (not folded into the matrix)
    cv::Mat m_table;           // 1x256: one channel when the three curves agree, else three in output order
    cv::Mat m_flipped;
    cv::Mat m_mixed;
};

}  // namespace simscene

#endif
