// The USB camera models the library simulates, one for each capability the
// program treats differently: colour, monochrome, cooling with a fan, trigger
// with input/output lines, trigger without a frame count, still resolutions
// of their own, conversion gain, focus and light.
#ifndef KELVRIX_SIMCAM_USBMODELS_H
#define KELVRIX_SIMCAM_USBMODELS_H

#include "camera/sdk/vexacam.h"

#include <opencv2/core.hpp>

#include <string>
#include <type_traits>

namespace simcam {

struct SimUsbModel {
    UsbCameraModel model;  // first: the enumerated record points at it
    bool ownStills;        // false: stills use the preview resolutions
    VexacamResolution still[VEXACAM_RES_MAX];  // model.still of them
    double fps;            // at full resolution and top speed
    unsigned expoMin, expoMax, expoDef;  // microseconds
    unsigned short gainMin, gainMax, gainDef;
    int maxBitDepth;       // 8 when the bit depth cannot be chosen

    bool has(uint64_t flag) const { return (model.flag & flag) != 0; }
    cv::Size preview(unsigned i) const { return {static_cast<int>(model.res[i].width), static_cast<int>(model.res[i].height)}; }
    cv::Size stillSize(unsigned i) const;
    // The sensor's full resolution: the largest preview or still picture.
    cv::Size field() const;
};
static_assert(std::is_standard_layout<SimUsbModel>::value, "the model record is reached from its first member");

// The model of this name; null when there is none.
const SimUsbModel* findUsbModel(const std::string& name);
// The simulated model behind a record's model pointer.
inline const SimUsbModel& simModelOf(const UsbCameraModel* m)
{
    return *reinterpret_cast<const SimUsbModel*>(m);
}

}  // namespace simcam

#endif
