// The standard controls of a simulated UVC camera as uvcvideo presents them:
// ranges, steps, defaults and menus, the kernel's clamping and rounding, and
// its cache: a control the kernel does not mark auto-update is read from the
// device once and afterwards answered from the cache, so a change the device
// makes on its own is not seen. Not thread-safe: the device locks around it.
#ifndef KELVRIX_SIMUVC_UVCCONTROLS_H
#define KELVRIX_SIMUVC_UVCCONTROLS_H

#include <linux/videodev2.h>

#include <cstdint>
#include <vector>

namespace simuvc {

// One control as the camera describes it.
struct ControlSpec {
    uint32_t id;
    uint32_t type;
    const char* name;
    int32_t minimum, maximum, step, def;
    uint32_t menuMask;   // menus: which indices the device offers
    bool autoUpdate;     // the kernel reads the device on every get
};

// The controls of a common webcam.
const std::vector<ControlSpec>& webcamControls();

class UvcControls {
public:
    explicit UvcControls(const std::vector<ControlSpec>& controls);

    // The V4L2 calls; 0 or an errno value.
    int query(v4l2_queryctrl& q) const;
    int queryMenu(v4l2_querymenu& m) const;
    int get(uint32_t id, int32_t& value);
    int set(uint32_t id, int32_t value);

    // The device side: what the camera holds now, and changes it makes itself.
    int32_t device(uint32_t id) const;
    void deviceChange(uint32_t id, int32_t value);

private:
    struct Control : ControlSpec {
        int32_t device;
        int32_t cache;
        bool loaded;
    };
    Control* find(uint32_t id);
    const Control* find(uint32_t id) const;

    std::vector<Control> m_controls;
};

}  // namespace simuvc

#endif
