#include "uvccontrols.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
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
        static const char* names[] = {"Disabled", "50 Hz", "60 Hz", "Auto"};
        return index < 4 ? names[index] : nullptr;
    }
    return nullptr;
}

// The slave controls of uvcvideo's mappings, their automatic master and the
// master's value that means manual (uvc_ctrl_mappings: master_id, master_manual).
struct Slave {
    uint32_t id;
    uint32_t master;
    int32_t manual;
};
const Slave kSlaves[] = {
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, 0},
    {V4L2_CID_BLUE_BALANCE, V4L2_CID_AUTO_WHITE_BALANCE, 0},
    {V4L2_CID_RED_BALANCE, V4L2_CID_AUTO_WHITE_BALANCE, 0},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, 0},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, 0},
};

const Slave* slaveOf(uint32_t id)
{
    for (const Slave& s : kSlaves)
        if (s.id == id)
            return &s;
    return nullptr;
}

int lowestBit(uint32_t mask)
{
    return mask ? __builtin_ctz(mask) : 0;
}

int highestBit(uint32_t mask)
{
    return mask ? 31 - __builtin_clz(mask) : 0;
}

}  // namespace

const std::vector<ControlSpec>& webcamControls()
{
    static const std::vector<ControlSpec> controls = webcamWith(0xA, V4L2_EXPOSURE_APERTURE_PRIORITY, 0x7, {});
    return controls;
}

std::vector<ControlSpec> webcamWith(uint32_t exposureModes, int32_t exposureDefault, uint32_t powerLineMask,
                                    const std::vector<uint32_t>& autoUpdate)
{
    const uint32_t I = V4L2_CTRL_TYPE_INTEGER, B = V4L2_CTRL_TYPE_BOOLEAN, M = V4L2_CTRL_TYPE_MENU;
    // The automatic-exposure mapping spans all four entries whatever the
    // camera offers (its GET_RES bitmap); the power-line mapping is chosen by
    // what the camera takes (uvc_ctrl_filter_plf_mapping), so its range is the menu's.
    std::vector<ControlSpec> controls = {
        {V4L2_CID_BRIGHTNESS, I, "Brightness", -64, 64, 1, 0, 0, false},
        {V4L2_CID_CONTRAST, I, "Contrast", 0, 95, 1, 32, 0, false},
        {V4L2_CID_SATURATION, I, "Saturation", 0, 128, 1, 64, 0, false},
        {V4L2_CID_HUE, I, "Hue", -180, 180, 1, 0, 0, false},
        {V4L2_CID_AUTO_WHITE_BALANCE, B, "White Balance, Automatic", 0, 1, 1, 1, 0, false},
        {V4L2_CID_GAMMA, I, "Gamma", 72, 500, 1, 100, 0, false},
        {V4L2_CID_GAIN, I, "Gain", 0, 100, 1, 0, 0, false},
        {V4L2_CID_POWER_LINE_FREQUENCY, M, "Power Line Frequency", lowestBit(powerLineMask), highestBit(powerLineMask), 1,
         (powerLineMask & 2) ? V4L2_CID_POWER_LINE_FREQUENCY_50HZ : lowestBit(powerLineMask), powerLineMask, false},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, I, "White Balance Temperature", 2800, 6500, 10, 4600, 0, false},
        {V4L2_CID_BLUE_BALANCE, I, "Blue Balance", -512, 511, 1, 0, 0, false},
        {V4L2_CID_RED_BALANCE, I, "Red Balance", -512, 511, 1, 0, 0, false},
        {V4L2_CID_SHARPNESS, I, "Sharpness", 0, 7, 1, 3, 0, false},
        {V4L2_CID_BACKLIGHT_COMPENSATION, I, "Backlight Compensation", 0, 2, 1, 1, 0, false},
        {V4L2_CID_EXPOSURE_AUTO, M, "Auto Exposure", 0, 3, 1, exposureDefault, exposureModes, false},
        {V4L2_CID_EXPOSURE_ABSOLUTE, I, "Exposure Time, Absolute", 3, 2047, 1, 156, 0, false},
        {V4L2_CID_EXPOSURE_AUTO_PRIORITY, B, "Exposure, Dynamic Framerate", 0, 1, 1, 0, 0, false},
        {V4L2_CID_FOCUS_ABSOLUTE, I, "Focus, Absolute", 0, 1023, 1, 0, 0, false},
        {V4L2_CID_ZOOM_ABSOLUTE, I, "Zoom, Absolute", 100, 500, 1, 100, 0, false},
    };
    for (ControlSpec& c : controls)
        c.autoUpdate = std::find(autoUpdate.begin(), autoUpdate.end(), c.id) != autoUpdate.end();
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

// __uvc_ctrl_load_cur: the device is asked only while nothing is loaded. An
// auto-update control is asked on every read here: every get ends in a
// rollback (uvc_ioctl_g_ext_ctrls, uvc_ctrl_rollback), whose
// uvc_ctrl_commit_entity drops the copy of every auto-update control.
int32_t UvcControls::current(Control& c)
{
    if (c.autoUpdate || !c.loaded) {
        c.cache = c.device;
        c.loaded = true;
    }
    return c.cache;
}

// uvc_ctrl_is_accessible: the master's value as the kernel holds it; a master
// the camera lacks leaves the slave free.
bool UvcControls::masterAutomatic(uint32_t id)
{
    const Slave* s = slaveOf(id);
    Control* master = s ? find(s->master) : nullptr;
    return master && !master->writeOnly && current(*master) != s->manual;
}

// __uvc_query_v4l2_ctrl: only the write-only, read-only and inactive flags;
// an auto-update control is not marked volatile.
int UvcControls::query(v4l2_queryctrl& q)
{
    Control* c = nullptr;
    if (q.id & V4L2_CTRL_FLAG_NEXT_CTRL) {
        const uint32_t after = q.id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        for (Control& k : m_controls)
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
    if (c->writeOnly)
        q.flags |= V4L2_CTRL_FLAG_WRITE_ONLY;
    if (c->readOnly)
        q.flags |= V4L2_CTRL_FLAG_READ_ONLY;
    if (masterAutomatic(c->id))
        q.flags |= V4L2_CTRL_FLAG_INACTIVE;
    return 0;
}

// uvc_query_v4l2_menu: an entry the camera does not offer is no entry.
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

// uvc_ctrl_get, __uvc_ctrl_get.
int UvcControls::get(uint32_t id, int32_t& value)
{
    Control* c = find(id);
    if (!c)
        return EINVAL;
    if (c->writeOnly)
        return EACCES;
    // uvc_query_ctrl: a stalled GET_CUR whose request error code says "not ready".
    if (m_busy && (c->autoUpdate || !c->loaded))
        return EBUSY;
    value = current(*c);
    return 0;
}

// uvc_ctrl_is_accessible, then uvc_ctrl_set.
int UvcControls::set(uint32_t id, int32_t value)
{
    Control* c = find(id);
    if (!c)
        return EINVAL;
    if (c->readOnly || masterAutomatic(id))
        return EACCES;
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
    if (id == V4L2_CID_EXPOSURE_AUTO)
        autoExpose();
    return 0;
}

// In an automatic exposure mode the camera sets exposure time and gain
// itself: 250 units and 16 in the light it first saw, longer in less.
void UvcControls::autoExpose()
{
    const Control* mode = find(V4L2_CID_EXPOSURE_AUTO);
    const Control* time = find(V4L2_CID_EXPOSURE_ABSOLUTE);
    if (!mode || !time || mode->device == V4L2_EXPOSURE_MANUAL)
        return;
    const double units = std::round(250 / m_light);
    deviceChange(V4L2_CID_EXPOSURE_ABSOLUTE,
                 static_cast<int32_t>(std::clamp<double>(units, time->minimum, time->maximum)));
    deviceChange(V4L2_CID_GAIN, 16);
}

void UvcControls::setLight(double light)
{
    if (!(light > 0))
        return;
    m_light = light;
    autoExpose();
}

int32_t UvcControls::device(uint32_t id) const
{
    const Control* c = find(id);
    return c ? c->device : 0;
}

// uvc_ctrl_status_event: the camera reports a change of an auto-update
// control by a status interrupt, and the kernel forgets its copy.
void UvcControls::deviceChange(uint32_t id, int32_t value)
{
    Control* c = find(id);
    if (!c)
        return;
    const bool changed = c->device != value;
    c->device = value;
    if (c->autoUpdate && changed) {
        c->loaded = false;
        m_status.push_back(id);
    }
}

std::vector<uint32_t> UvcControls::takeStatusChanges()
{
    std::vector<uint32_t> out;
    out.swap(m_status);
    return out;
}

std::vector<uint32_t> UvcControls::slavesOf(uint32_t master) const
{
    std::vector<uint32_t> out;
    for (const Slave& s : kSlaves)
        if (s.master == master && find(s.id))
            out.push_back(s.id);
    return out;
}

bool UvcControls::event(uint32_t id, int32_t value, uint32_t changes, v4l2_event& out)
{
    v4l2_queryctrl q {};
    q.id = id;
    if (query(q) != 0)
        return false;
    out = {};
    out.type = V4L2_EVENT_CTRL;
    out.id = id;
    out.u.ctrl.changes = changes;
    out.u.ctrl.type = q.type;
    out.u.ctrl.value = value;
    out.u.ctrl.flags = q.flags;
    out.u.ctrl.minimum = q.minimum;
    out.u.ctrl.maximum = q.maximum;
    out.u.ctrl.step = q.step;
    out.u.ctrl.default_value = q.default_value;
    return true;
}

}  // namespace simuvc
