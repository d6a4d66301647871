// Test-only exports of libzivozed (see simcam/simcam_test.h).
#include "netlibrary.h"
#include "serfile.h"

#include "simcam/common/testexports.h"

SIMCAM_TEST_EXPORTS(SimcamNet, simcam::NetLibrary, HVexanam)

SIMCAM_EXPORT void SimcamNet_SetDiskHook(PSimcamNetDiskHook hook)
{
    // The hook is stored atomically; every later disk report from a recording loads it and calls
    // it when it is not null.
    simcam::SerFile::setDiskHook(hook);
}
static_assert(std::is_same<decltype(&SimcamNet_SetDiskHook), PSimcamNet_SetDiskHook>::value, "SetDiskHook");

SIMCAM_EXPORT int SimcamNet_TakeOverlaps(char* buf, int capacity)
{
    const std::string lines = simcam::NetLibrary::instance().calls().take();
    if (buf && capacity > 0)
        simcam::copyText(buf, static_cast<size_t>(capacity), lines);
    // The full length is returned whatever the capacity, so a call with a null buffer learns how
    // much space the text needs.
    return static_cast<int>(lines.size());
}
static_assert(std::is_same<decltype(&SimcamNet_TakeOverlaps), PSimcamNet_TakeOverlaps>::value, "TakeOverlaps");
