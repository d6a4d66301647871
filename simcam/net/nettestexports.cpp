// Test-only exports of libzivozed (see simcam/simcam_test.h).
#include "netlibrary.h"

#include "simcam/common/testexports.h"

SIMCAM_TEST_EXPORTS(SimcamNet, simcam::NetLibrary, HVexanam)
