// The network camera models the library simulates: one for each white-balance
// kind the program tells apart (temperature and tint; red/green/blue gains;
// automatic, or a temperature alone; gains with automatic balance over the
// picture or over a region), one of them without flip ids 36/37 (it flips
// through 129/130).
#ifndef KELVRIX_SIMCAM_NETMODELS_H
#define KELVRIX_SIMCAM_NETMODELS_H

#include "camera/sdk/vexanam.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace simcam {

struct NetModel {
    std::string name;
    uint32_t flags;
    std::vector<cv::Size> resolutions;  // the first is the sensor's full resolution
    double fps;                         // at full resolution
    bool altFlips;                      // flips through ids 129/130
    VexanamRange range[VEXANAM_PARA_MAX];  // parameter id k at k - 1

    const VexanamRange& rangeOf(unsigned id) const { return range[id - 1]; }
};

// The model of this name; null when there is none.
const NetModel* findNetModel(const std::string& name);

}  // namespace simcam

#endif
