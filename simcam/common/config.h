// simcam.ini: which simulated cameras exist and how the stage moves. Read
// once, when a library is first used; what it does not say keeps the default,
// and without a file there is one colour USB camera, one UVC camera and one
// network camera.
#ifndef KELVRIX_SIMCAM_CONFIG_H
#define KELVRIX_SIMCAM_CONFIG_H

#include "simcam/scene/stagepath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace simcam {

struct CameraEntry {
    std::string model;
    double fps = 0.0;  // at full resolution; 0 keeps the model's own
    // Its stage and focus: the scene's, but for the keys its own line sets
    // ("camera = SC1080C 15 path=still focus_range=40").
    simscene::Motion motion;
};

struct SimConfig {
    uint32_t seed = 1;
    simscene::Motion motion;
    std::vector<CameraEntry> usb {{"SC1080C", 0.0, {}}};
    std::vector<CameraEntry> net {{"NC1080", 0.0, {}}};
    std::vector<CameraEntry> uvc {{"UV510A", 0.0, {}}};
    int triggerIntervalMs = 1000;  // external trigger pulses; 0 none
    std::vector<std::string> problems;  // what was not understood, one text per line
};

// A section present in the text replaces its default camera list, so a
// [usb] section without cameras means no USB cameras. A camera line may end in
// the stage keys of [scene] (key=value, no spaces) that this camera alone takes.
SimConfig parseConfig(const std::string& text);

// The file named by KELVRIX_SIMCAM, else simcam.ini in the folder of the
// library that holds `anchor`, else the defaults. Problems go to standard error.
SimConfig loadConfig(const void* anchor);

}  // namespace simcam

#endif
