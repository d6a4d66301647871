// The figures decoders are held to on this machine, as a calibration
// measured them: made by decoderlimits.h, held to by decoderwatch.h.
#ifndef KELVRIX_LIMITFIGURES_H
#define KELVRIX_LIMITFIGURES_H

#include <cstdint>

// The limits decoders run under on this machine, as it was last measured.
struct DecoderLimits {
    int64_t cpuNs = 0;        // twice what opening the costliest picture takes
    int64_t memoryBytes = 0;  // the picture budget and what a decoder needs to start
    int64_t jpegWork = 0;     // the JPEG work cpuNs comes to (jpegscans.h)
    int64_t storeNsPerMiB = 0;  // what the EXIF step of a save costs a MiB of its file
};

// Where the limits of a decoder started before they were measured come
// from: the calibration made ahead.
enum class Ahead { Measured, Measuring, Failed };

#endif
