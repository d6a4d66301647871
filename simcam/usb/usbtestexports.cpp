// Test-only exports of libdazavaz (see simcam/simcam_test.h).
#include "usblibrary.h"

#include "simcam/common/testexports.h"

SIMCAM_TEST_EXPORTS(SimcamUsb, simcam::UsbLibrary, HVexacam)
