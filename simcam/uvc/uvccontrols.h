// The standard controls of a simulated UVC camera as uvcvideo presents them:
// ranges, steps, defaults and menus, the kernel's clamping and rounding, its
// cache (a control the camera's GET_INFO does not mark auto-update is read
// from the device once and afterwards answered from the cache, so a change the
// device makes on its own is not seen), the read-only and write-only controls,
// and the slave controls it refuses to write while their automatic master is
// on (marked inactive). A change the camera makes itself to an auto-update
// control comes as a status interrupt, which the device turns into control
// events. Not thread-safe: the device locks around it.
#ifndef KELVRIX_SIMUVC_UVCCONTROLS_H
#define KELVRIX_SIMUVC_UVCCONTROLS_H

#include <linux/videodev2.h>

#include <cstdint>
#include <vector>

namespace simuvc {

// One control as the camera describes it. A menu's minimum and maximum are
// those of the kernel's mapping; menuMask says which entries the camera offers.
struct ControlSpec {
    uint32_t id;
    uint32_t type;
    const char* name;
    int32_t minimum, maximum, step, def;
    uint32_t menuMask;
    bool autoUpdate;         // GET_INFO's auto-update bit: the kernel reads the device on every get
    bool readOnly = false;   // GET_INFO without SET
    bool writeOnly = false;  // GET_INFO without GET
};

// The controls of a common webcam: automatic exposure offers manual and
// aperture priority, the power-line menu off, 50 and 60 Hz; none auto-update.
const std::vector<ControlSpec>& webcamControls();
// The same webcam with other exposure modes (V4L2 menu bits: 1 auto, 2 manual,
// 4 shutter priority, 8 aperture priority, and the mode it starts in), another
// power-line menu (bits: 1 off, 2 50 Hz, 4 60 Hz, 8 auto) and the controls
// named auto-update.
std::vector<ControlSpec> webcamWith(uint32_t exposureModes, int32_t exposureDefault, uint32_t powerLineMask,
                                    const std::vector<uint32_t>& autoUpdate);

class UvcControls {
public:
    explicit UvcControls(const std::vector<ControlSpec>& controls);

    // The V4L2 calls; 0 or an errno value.
    int query(v4l2_queryctrl& q);
    int queryMenu(v4l2_querymenu& m) const;
    int get(uint32_t id, int32_t& value);
    int set(uint32_t id, int32_t value);

    // While busy, the camera stalls the reads that reach it (an auto-update
    // control's, or one the kernel has not read yet).
    void setBusy(bool busy) { m_busy = busy; }

    // The device side: what the camera holds now, and changes it makes itself.
    int32_t device(uint32_t id) const;
    void deviceChange(uint32_t id, int32_t value);
    // The light on the specimen changed (1: as the camera first saw it): in
    // an automatic exposure mode the camera exposes for it.
    void setLight(double light);
    // The auto-update controls the camera changed itself since the last call,
    // as its status interrupts report them, oldest first.
    std::vector<uint32_t> takeStatusChanges();
    // The masters' slaves whose inactive flag follows the control (none for another control).
    std::vector<uint32_t> slavesOf(uint32_t master) const;
    // A control event of the control with that value and those changes
    // (uvc_ctrl_fill_event); false for a control the camera lacks.
    bool event(uint32_t id, int32_t value, uint32_t changes, v4l2_event& out);

private:
    struct Control : ControlSpec {
        int32_t device;
        int32_t cache;
        bool loaded;
    };
    Control* find(uint32_t id);
    const Control* find(uint32_t id) const;
    // The value the kernel holds for the control, read from the device first when it must.
    int32_t current(Control& c);
    // Whether the control's automatic master is on.
    bool masterAutomatic(uint32_t id);
    // In an automatic exposure mode: exposure time and gain for the light.
    void autoExpose();

    std::vector<Control> m_controls;
    std::vector<uint32_t> m_status;
    double m_light = 1.0;
    bool m_busy = false;
};

}  // namespace simuvc

#endif
