#include "uvccontrols.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace simuvc {

namespace {

const char* menuName(uint32_t id, uint32_t index)
{
    if (id == V4L2_CID_EXPOSURE_AUTO) {
        static const char* names[] = {"Auto Mode", "Manual Mode", "Shutter Priority Mode", "Aperture Priority Mode"};
        return index < 4 ? names[index] : nullptr;
    }
    if (id == V4L2_CID_POWER_LINE_FREQUENCY) {
        static const char* names[] = {"Disabled", "50 Hz", "60 Hz"};
        return index < 3 ? names[index] : nullptr;
    }
    return nullptr;
}

}  // namespace

const std::vector<ControlSpec>& webcamControls()
{
    const uint32_t I = V4L2_CTRL_TYPE_INTEGER, B = V4L2_CTRL_TYPE_BOOLEAN, M = V4L2_CTRL_TYPE_MENU;
    // Auto exposure offers manual (1) and aperture priority (3), as most webcams do.
    // Exposure time, white-balance temperature and components and focus are
    // the controls uvcvideo marks auto-update; the rest it caches.
    static const std::vector<ControlSpec> controls = {
        {V4L2_CID_BRIGHTNESS, I, "Brightness", -64, 64, 1, 0, 0, false},
        {V4L2_CID_CONTRAST, I, "Contrast", 0, 95, 1, 32, 0, false},
        {V4L2_CID_SATURATION, I, "Saturation", 0, 128, 1, 64, 0, false},
        {V4L2_CID_HUE, I, "Hue", -180, 180, 1, 0, 0, false},
        {V4L2_CID_AUTO_WHITE_BALANCE, B, "White Balance, Automatic", 0, 1, 1, 1, 0, false},
        {V4L2_CID_GAMMA, I, "Gamma", 72, 500, 1, 100, 0, false},
        {V4L2_CID_GAIN, I, "Gain", 0, 100, 1, 0, 0, false},
        {V4L2_CID_POWER_LINE_FREQUENCY, M, "Power Line Frequency", 0, 2, 1, 1, 0x7, false},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, I, "White Balance Temperature", 2800, 6500, 10, 4600, 0, true},
        {V4L2_CID_BLUE_BALANCE, I, "Blue Balance", -512, 511, 1, 0, 0, true},
        {V4L2_CID_RED_BALANCE, I, "Red Balance", -512, 511, 1, 0, 0, true},
        {V4L2_CID_SHARPNESS, I, "Sharpness", 0, 7, 1, 3, 0, false},
        {V4L2_CID_BACKLIGHT_COMPENSATION, I, "Backlight Compensation", 0, 2, 1, 1, 0, false},
        {V4L2_CID_EXPOSURE_AUTO, M, "Auto Exposure", 0, 3, 1, 3, 0xA, false},
        {V4L2_CID_EXPOSURE_ABSOLUTE, I, "Exposure Time, Absolute", 3, 2047, 1, 156, 0, true},
        {V4L2_CID_EXPOSURE_AUTO_PRIORITY, B, "Exposure, Dynamic Framerate", 0, 1, 1, 0, 0, false},
        {V4L2_CID_FOCUS_ABSOLUTE, I, "Focus, Absolute", 0, 1023, 1, 0, 0, true},
        {V4L2_CID_ZOOM_ABSOLUTE, I, "Zoom, Absolute", 100, 500, 1, 100, 0, false},
    };
    return controls;
}

UvcControls::UvcControls(const std::vector<ControlSpec>& controls)
{
    for (const ControlSpec& spec : controls)
        m_controls.push_back({spec, spec.def, 0, false});
}

UvcControls::Control* UvcControls::find(uint32_t id)
{
    for (Control& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

const UvcControls::Control* UvcControls::find(uint32_t id) const
{
    return const_cast<UvcControls*>(this)->find(id);
}

int UvcControls::query(v4l2_queryctrl& q) const
{
    const Control* c = nullptr;
    if (q.id & V4L2_CTRL_FLAG_NEXT_CTRL) {
        const uint32_t after = q.id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        for (const Control& k : m_controls)
            if (k.id > after && (!c || k.id < c->id))
                c = &k;
    } else {
        c = find(q.id);
    }
    if (!c)
        return EINVAL;
    std::memset(&q, 0, sizeof q);
    q.id = c->id;
    q.type = c->type;
    std::strncpy(reinterpret_cast<char*>(q.name), c->name, sizeof q.name - 1);
    q.minimum = c->minimum;
    q.maximum = c->maximum;
    q.step = c->step;
    q.default_value = c->def;
    if (c->autoUpdate)
        q.flags |= V4L2_CTRL_FLAG_VOLATILE;
    return 0;
}

int UvcControls::queryMenu(v4l2_querymenu& m) const
{
    const Control* c = find(m.id);
    if (!c || c->type != V4L2_CTRL_TYPE_MENU)
        return EINVAL;
    if (m.index > 31 || !(c->menuMask & (1u << m.index)) || !menuName(m.id, m.index))
        return EINVAL;
    const uint32_t index = m.index;
    std::memset(m.name, 0, sizeof m.name);
    std::strncpy(reinterpret_cast<char*>(m.name), menuName(m.id, index), sizeof m.name - 1);
    return 0;
}

int UvcControls::get(uint32_t id, int32_t& value)
{
    Control* c = find(id);
    if (!c)
        return EINVAL;
    if (c->autoUpdate || !c->loaded) {
        c->cache = c->device;
        c->loaded = true;
    }
    value = c->cache;
    return 0;
}

int UvcControls::set(uint32_t id, int32_t value)
{
    Control* c = find(id);
    if (!c)
        return EINVAL;
    int64_t v = value;
    switch (c->type) {
    case V4L2_CTRL_TYPE_INTEGER: {
        // uvcvideo rounds to the nearest step from the minimum, then clamps.
        const int64_t step = c->step > 0 ? c->step : 1;
        v = c->minimum + (v - c->minimum + step / 2) / step * step;
        v = std::clamp<int64_t>(v, c->minimum, c->maximum);
        break;
    }
    case V4L2_CTRL_TYPE_BOOLEAN:
        v = std::clamp<int64_t>(v, 0, 1);
        break;
    case V4L2_CTRL_TYPE_MENU:
        if (v < c->minimum || v > c->maximum)
            return ERANGE;
        if (!(c->menuMask & (1u << v)))
            return EINVAL;
        break;
    }
    c->device = static_cast<int32_t>(v);
    c->cache = c->device;
    c->loaded = true;
    return 0;
}

int32_t UvcControls::device(uint32_t id) const
{
    const Control* c = find(id);
    return c ? c->device : 0;
}

void UvcControls::deviceChange(uint32_t id, int32_t value)
{
    if (Control* c = find(id))
        c->device = value;
}

}  // namespace simuvc
