// Auto exposure: each frame moves exposure time and gain part of the way to
// the target level, exposure first (it adds no noise), gain when the exposure
// would grow too long for live video.
#ifndef KELVRIX_SIMCAM_AUTOEXPOSURE_H
#define KELVRIX_SIMCAM_AUTOEXPOSURE_H

namespace simcam {

struct Exposure {
    unsigned us = 0;
    unsigned gain = 100;  // percent

    bool operator==(const Exposure& o) const { return us == o.us && gain == o.gain; }
    bool operator!=(const Exposure& o) const { return !(*this == o); }
};

struct ExposureLimits {
    unsigned minUs, maxUs;      // the longest exposure auto exposure picks
    unsigned minGain, maxGain;
};

// Light-source frequency settings: 0 mains at 60 Hz, 1 at 50 Hz, 2 direct current.
// Under mains light exposures are whole half-cycles, so the picture does not flicker.
//
// level: the mean level the current exposure gives. Returns the current
// exposure unchanged once the level is close to the target.
Exposure autoExposureStep(Exposure current, double level, int target, const ExposureLimits& limits, int lightFrequency);

}  // namespace simcam

#endif
