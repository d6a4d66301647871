/*
 * Simulates what vendor firmware does with standard controls. GammaHue and FocusPackedWB act on
 * writes: a Gamma write selects a command and copies its value into Hue's device value, and a Hue
 * write stores into the selected command. GammaHue's commands start from the power-up table, and
 * the other kinds start with none. picture turns either the commands or the controls' device
 * values into picture settings, and Standard leaves the settings untouched.
 */
#include "uvcfirmware.h"

#include <algorithm>

namespace simuvc {

namespace {

// Gamma/Hue commands the picture follows, with the values they start with.
enum Command : int32_t {
    ColorMode = 1, HFlip = 3, VFlip = 4, AutoExposure = 7, AutoWhiteBalance = 8, ExposureMs = 12, Gain = 14,
    Saturation = 66, Contrast = 67, WBRed = 69, WBBlue = 71, Gamma = 72,
};
const std::map<int32_t, int32_t> kPowerUp = {
    {ExposureMs, 16}, {Saturation, 8}, {Contrast, 8}, {WBRed, 18}, {WBBlue, 20}, {Gamma, 32},
};
constexpr int32_t kGrey = 1;

// Exposure time in milliseconds (16 shows the specimen's own levels) and gain
// (16 doubles it).
double exposure(int32_t ms, int32_t gain)
{
    // Linear in time and gain: 16 ms and gain 0 give 1.0, 16 ms and gain 16 give 2.0, and 32 ms
    // and gain 8 give 2 × 1.5 = 3.0.
    return ms / 16.0 * (1.0 + gain / 16.0);
}

}  // namespace

VendorFirmware::VendorFirmware(Firmware kind)
    : m_kind(kind)
    , m_commands(kind == Firmware::GammaHue ? kPowerUp : std::map<int32_t, int32_t>())
{
}

int32_t VendorFirmware::command(int32_t id) const
{
    const auto it = m_commands.find(id);
    // A command never written and absent from the power-up table reads as 0.
    return it == m_commands.end() ? 0 : it->second;
}

void VendorFirmware::written(uint32_t id, int32_t value, UvcControls& controls)
{
    // Only these two kinds act on writes.
    if (m_kind != Firmware::GammaHue && m_kind != Firmware::FocusPackedWB)
        return;
    if (id == V4L2_CID_GAMMA) {
        m_selected = value;
        // A read of Hue then answers the selected command, and a command not yet set gives 0.
        controls.deviceChange(V4L2_CID_HUE, command(value));
    } else if (id == V4L2_CID_HUE) {
        // m_selected starts at 0, so a Hue write before any Gamma write lands in command 0.
        m_commands[m_selected] = value;
    }
}

void VendorFirmware::picture(const UvcControls& c, simscene::PictureSettings& s) const
{
    if (m_kind == Firmware::Standard)
        return;
    // Hue, Brightness and Gamma carry other settings here.
    s.hue = 0;
    s.brightness = 0;
    s.gamma = 100;
    switch (m_kind) {
    case Firmware::Standard:
        break;
    case Firmware::GammaHue:
        // Any nonzero AutoExposure fixes exposure at 1.0; at power-up the exposure is 16 ms with
        // gain 0, which is also 1.0.
        s.exposure = command(AutoExposure) ? 1.0 : exposure(command(ExposureMs), command(Gain));
        if (!command(AutoWhiteBalance))
            s.wbGains = {command(WBRed) / 18.0, 1.0, command(WBBlue) / 20.0};
        s.saturation = command(Saturation) * 16;
        // At the power-up level 8, saturation becomes 128 and contrast becomes 0.
        s.contrast = (command(Contrast) - 8) * 8;
        // The power-up value 32 gives gamma 100; the max keeps it at least 1, so a value of 0
        // gives 1.
        s.gamma = std::max(1, command(Gamma) * 100 / 32);
        s.mono = command(ColorMode) == kGrey;
        s.hflip = command(HFlip) != 0;
        s.vflip = command(VFlip) != 0;
        break;
    case Firmware::FocusPackedWB: {
        const int32_t focus = c.device(V4L2_CID_FOCUS_ABSOLUTE);
        s.exposure = exposure(c.device(V4L2_CID_BRIGHTNESS), c.device(V4L2_CID_GAIN));
        // The focus value packs two gains, red in the low byte and blue in the next, with 128
        // meaning 1.0: 0x8040 gives red 0.5 and blue 1.0.
        s.wbGains = {(focus & 0xFF) / 128.0, 1.0, ((focus >> 8) & 0xFF) / 128.0};
        break;
    }
    case Firmware::SplitWB:
        s.exposure = exposure(c.device(V4L2_CID_BRIGHTNESS), c.device(V4L2_CID_GAIN));
        // The three gains come from three controls, each scaled so that 128 means 1.0.
        s.wbGains = {c.device(V4L2_CID_FOCUS_ABSOLUTE) / 128.0, c.device(V4L2_CID_CONTRAST) / 128.0,
                     c.device(V4L2_CID_SHARPNESS) / 128.0};
        s.contrast = 0;
        s.saturation = 128;
        break;
    }
}

}  // namespace simuvc
