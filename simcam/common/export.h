// The libraries are built with hidden symbols; only their C interface is exported.
#ifndef KELVRIX_SIMCAM_EXPORT_H
#define KELVRIX_SIMCAM_EXPORT_H

#define SIMCAM_EXPORT extern "C" __attribute__((visibility("default")))

#endif
