/*
 * Builds a per-camera table of integer settings from the model's flags and figures, then checks
 * every put against it. Each setting holds a support flag, writability, value and range. The
 * constructor offers each setting the model has, and anything never offered keeps the default
 * Ranged, which is unsupported. get and put index the table by the setting's enum value, and
 * option maps SDK option ids onto the settings behind them.
 */
#include "usbsettings.h"

#include "simcam/scene/whitebalance.h"

namespace simcam {

namespace {
// Focus positions of the focusing models; the specimen is sharp at the default.
const int kFocusMin = 0, kFocusMax = 2000, kFocusDefault = 1000;
const int kLightMax = 100;
}  // namespace

void UsbSettings::offer(UsbSetting s, int value, int min, int max, bool writable)
{
    Ranged& r = m_all[static_cast<size_t>(s)];
    // offer replaces the whole entry, so offering a setting again resets its support, writability
    // and value.
    r = {true, writable, value, min, max};
}

UsbSettings::UsbSettings(const SimUsbModel& m)
    : m_model(m)
{
    using S = UsbSetting;
    const bool mono = m.has(VEXACAM_FLAG_MONO);
    offer(S::AutoExpo, 1, 0, 1);
    offer(S::AeTarget, 120, 16, 220);
    offer(S::ExpoTime, static_cast<int>(m.expoDef), static_cast<int>(m.expoMin), static_cast<int>(m.expoMax));
    offer(S::Gain, m.gainDef, m.gainMin, m.gainMax);
    offer(S::Temp, simscene::kTempDefault, simscene::kTempMin, simscene::kTempMax);
    offer(S::Tint, simscene::kTintDefault, simscene::kTintMin, simscene::kTintMax);
    offer(S::Hue, 0, -180, 180);
    offer(S::Saturation, 128, 0, 255);
    offer(S::Brightness, 0, -64, 64);
    // A monochrome sensor has no colour settings; their neutral values stay in place.
    for (S colour : {S::Temp, S::Tint, S::Hue, S::Saturation, S::Brightness})
        m_all[static_cast<size_t>(colour)].supported = !mono;
    // Only the five colour settings are switched off for monochrome; contrast and gamma stay
    // offered on every model.
    offer(S::Contrast, 0, -100, 100);
    offer(S::Gamma, 100, 20, 180);
    // A monochrome sensor is grey and stays so.
    offer(S::Chrome, mono ? 1 : 0, mono ? 1 : 0, 1);
    offer(S::VFlip, 0, 0, 1);
    offer(S::HFlip, 0, 0, 1);
    // Speed starts at the model's top speed, so SC6200TC starts at 1 and the others at 2.
    offer(S::Speed, static_cast<int>(m.model.maxspeed), 0, static_cast<int>(m.model.maxspeed));
    offer(S::LightFrequency, 2, 0, 2);
    if (m.has(VEXACAM_FLAG_BINSKIP))
        offer(S::BinSkip, 0, 0, 1);
    offer(S::Histogram, 0, 0, 1);
    // Only models deeper than 8 bits can switch bit depth: SC1300T, at 8, gets no BitDepth, while
    // SC6200TC, at 14, does.
    if (m.maxBitDepth > 8)
        offer(S::BitDepth, 0, 0, 1);
    if (m.has(VEXACAM_FLAG_FAN))
        offer(S::Fan, static_cast<int>(m.model.maxfanspeed), 0, static_cast<int>(m.model.maxfanspeed));
    // Cooling on/off needs TEC_ONOFF as well, but every TEC model gets the target, with a range of
    // -500 to 400 starting at -100.
    if (m.has(VEXACAM_FLAG_TEC)) {
        if (m.has(VEXACAM_FLAG_TEC_ONOFF))
            offer(S::Cooling, 1, 0, 1);
        offer(S::CoolingTarget, -100, -500, 400);
    }
    if (m.has(VEXACAM_FLAG_TRIGGER_SOFTWARE | VEXACAM_FLAG_TRIGGER_EXTERNAL))
        offer(S::TriggerMode, 0, 0, 2);
    offer(S::FrameRateLimit, 0, 0, 1000);
    // CG wins over CGHDR, so a model with both flags would get the two-value range.
    if (m.has(VEXACAM_FLAG_CG))
        offer(S::ConversionGain, 0, 0, 1);
    else if (m.has(VEXACAM_FLAG_CGHDR))
        offer(S::ConversionGain, 0, 0, 2);
    if (m.has(VEXACAM_FLAG_FOCUS | VEXACAM_FLAG_FOCUS_MODE))
        offer(S::Focus, kFocusDefault, kFocusMin, kFocusMax);
    if (m.has(VEXACAM_FLAG_LIGHT)) {
        // Light level runs 0 to 100 and starts at 50; the range setting is fixed at 100 and
        // read-only.
        offer(S::LightLevel, kLightMax / 2, 0, kLightMax);
        offer(S::LightRange, kLightMax, kLightMax, kLightMax, false);
    }
}

VXRESULT UsbSettings::put(UsbSetting s, int value)
{
    Ranged& r = m_all[static_cast<size_t>(s)];
    // Support is checked before range, so any put to a missing setting answers VX_E_NOTIMPL
    // whatever its value.
    if (!r.supported)
        return VX_E_NOTIMPL;
    // TriggerMode's range is 0 to 2 on every trigger model. SC1300T, with software trigger only,
    // passes this check with 2, and the flag check below refuses it. A read-only setting such as
    // LightRange fails here even with its own value.
    if (!r.writable || value < r.min || value > r.max)
        return VX_E_INVALIDARG;
    // Software trigger (1) and external trigger (2) only where the model has them.
    if (s == UsbSetting::TriggerMode && ((value == 1 && !m_model.has(VEXACAM_FLAG_TRIGGER_SOFTWARE)) ||
                                         (value == 2 && !m_model.has(VEXACAM_FLAG_TRIGGER_EXTERNAL))))
        return VX_E_INVALIDARG;
    r.value = value;
    return VX_S_OK;
}

VXRESULT UsbSettings::get(UsbSetting s, int* value) const
{
    const Ranged& r = at(s);
    if (!r.supported)
        return VX_E_NOTIMPL;
    // A null pointer still gets the support answer, so get doubles as a probe.
    if (value)
        *value = r.value;
    return VX_S_OK;
}

bool UsbSettings::option(unsigned id, UsbSetting* s)
{
    // Only these eleven options map to settings; any other id answers false and leaves *s
    // untouched.
    switch (id) {
    case VEXACAM_OPTION_HISTOGRAM: *s = UsbSetting::Histogram; return true;
    case VEXACAM_OPTION_BITDEPTH: *s = UsbSetting::BitDepth; return true;
    case VEXACAM_OPTION_FAN: *s = UsbSetting::Fan; return true;
    case VEXACAM_OPTION_TEC: *s = UsbSetting::Cooling; return true;
    case VEXACAM_OPTION_TRIGGER: *s = UsbSetting::TriggerMode; return true;
    case VEXACAM_OPTION_TECTARGET: *s = UsbSetting::CoolingTarget; return true;
    case VEXACAM_OPTION_FRAMERATE: *s = UsbSetting::FrameRateLimit; return true;
    case VEXACAM_OPTION_CG: *s = UsbSetting::ConversionGain; return true;
    case VEXACAM_OPTION_FOCUSPOS: *s = UsbSetting::Focus; return true;
    case VEXACAM_OPTION_LIGHT_RANGE: *s = UsbSetting::LightRange; return true;
    case VEXACAM_OPTION_LIGHT: *s = UsbSetting::LightLevel; return true;
    default: return false;
    }
}

}  // namespace simcam
