#include "usbmodels.h"

namespace simcam {

namespace {

const uint64_t kTrigger = VEXACAM_FLAG_TRIGGER_SOFTWARE | VEXACAM_FLAG_TRIGGER_EXTERNAL;

// name, flags, top speed, preview count, still count, fan levels, I/O lines,
// pixel size (um), preview resolutions; stills of their own; fps; exposure range and
// default (us); gain range and default (percent); deepest bit depth.
const SimUsbModel kModels[] = {
    {{"SC1080C", VEXACAM_FLAG_BINSKIP, 2, 3, 3, 0, 0, 2.9f, 2.9f, {{1920, 1080}, {1280, 720}, {959, 539}}},
     false, {}, 30, 50, 2000000, 10000, 100, 5000, 100, 12},
    {{"SC1080M", VEXACAM_FLAG_MONO | VEXACAM_FLAG_BINSKIP, 2, 3, 3, 0, 0, 2.9f, 2.9f, {{1920, 1080}, {1280, 720}, {959, 539}}},
     false, {}, 30, 50, 2000000, 10000, 100, 5000, 100, 12},
    {{"SC6200TC", VEXACAM_FLAG_TEC | VEXACAM_FLAG_TEC_ONOFF | VEXACAM_FLAG_FAN | VEXACAM_FLAG_BINSKIP, 1, 3, 3, 2, 0, 2.4f,
      2.4f, {{3096, 2080}, {1548, 1040}, {1032, 693}}},
     false, {}, 15, 100, 60000000, 20000, 100, 3000, 100, 14},
    // The trigger models expose for up to 5 s, the range offered for every
    // camera that can be triggered.
    {{"SC2100TR", kTrigger, 2, 2, 2, 0, 4, 5.86f, 5.86f, {{1920, 1200}, {960, 600}}},
     false, {}, 40, 20, 5000000, 5000, 100, 2400, 100, 12},
    {{"SC1300T", VEXACAM_FLAG_TRIGGER_SOFTWARE | VEXACAM_FLAG_NO_TRIGGER_COUNT, 1, 2, 2, 0, 0, 4.8f, 4.8f,
      {{1280, 1024}, {640, 512}}},
     false, {}, 60, 30, 5000000, 5000, 100, 1600, 100, 8},
    {{"SC5100S", 0, 2, 2, 3, 0, 0, 2.2f, 2.2f, {{1280, 960}, {640, 480}}},
     true, {{2560, 1920}, {1280, 960}, {640, 480}}, 30, 50, 2000000, 10000, 100, 4000, 100, 12},
    {{"SC2000CG", VEXACAM_FLAG_CG, 2, 2, 2, 0, 0, 2.9f, 2.9f, {{1920, 1080}, {960, 540}}},
     false, {}, 30, 50, 2000000, 10000, 100, 5000, 100, 12},
    {{"SC4000HDR", VEXACAM_FLAG_CGHDR, 2, 2, 2, 0, 0, 2.0f, 2.0f, {{3840, 2160}, {1920, 1080}}},
     false, {}, 30, 50, 2000000, 10000, 100, 5000, 100, 12},
    {{"SC2000AF", VEXACAM_FLAG_FOCUS_MODE | VEXACAM_FLAG_FOCUS | VEXACAM_FLAG_LIGHT, 2, 2, 2, 0, 0, 2.9f, 2.9f,
      {{1920, 1080}, {1280, 720}}},
     false, {}, 30, 50, 2000000, 10000, 100, 5000, 100, 10},
};

cv::Size sizeOf(const VexacamResolution& r)
{
    return {static_cast<int>(r.width), static_cast<int>(r.height)};
}

}  // namespace

cv::Size SimUsbModel::stillSize(unsigned i) const
{
    return ownStills ? sizeOf(still[i]) : preview(i);
}

cv::Size SimUsbModel::field() const
{
    const cv::Size p = preview(0), s = stillSize(0);
    return p.area() >= s.area() ? p : s;
}

const SimUsbModel* findUsbModel(const std::string& name)
{
    for (const SimUsbModel& m : kModels) {
        if (name == m.model.name)
            return &m;
    }
    return nullptr;
}

}  // namespace simcam
