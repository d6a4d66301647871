// The simulated camera libraries as the program binds them (LXLibLoader on
// the bin folder), with their test-only exports, running a small fixed
// configuration on the manual clock so that frames come only when stepped.
#ifndef KELVRIX_TESTS_SIMLIBS_H
#define KELVRIX_TESTS_SIMLIBS_H

#include "camera/LXLibLoader.h"
#include "simcam/simcam_test.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimLibs {
    // Loaded once per process.
    static SimLibs& get();

    LXLibLoader loader;
    PSimcamUsb_Attach usbAttach = nullptr;
    PSimcamUsb_Detach usbDetach = nullptr;
    PSimcamUsb_InjectError usbInjectError = nullptr;
    PSimcamUsb_SetManualClock usbSetManualClock = nullptr;
    PSimcamUsb_Step usbStep = nullptr;
    PSimcamUsb_ReadLog usbReadLog = nullptr;
    PSimcamUsb_ClearLog usbClearLog = nullptr;
    PSimcamUsb_Refuse usbRefuse = nullptr;
    PSimcamNet_Attach netAttach = nullptr;
    PSimcamNet_Detach netDetach = nullptr;
    PSimcamNet_InjectError netInjectError = nullptr;
    PSimcamNet_SetManualClock netSetManualClock = nullptr;
    PSimcamNet_Step netStep = nullptr;
    PSimcamNet_ReadLog netReadLog = nullptr;
    PSimcamNet_ClearLog netClearLog = nullptr;
    PSimcamNet_Refuse netRefuse = nullptr;
    PSimcamNet_SetDiskHook netSetDiskHook = nullptr;
    PSimcamNet_TakeOverlaps netTakeOverlaps = nullptr;

private:
    SimLibs();
};

// The configured cameras: the stage holds still and stays in focus, so that
// frames in a row show the same picture.
extern const char* const kUsbModels[];
extern const int kUsbCameraCount;
extern const char* const kNetModels[];
extern const int kNetCameraCount;

// Events a library delivered, with the threads they came on. Any thread may add.
class EventLog {
public:
    void add(unsigned event, int para = 0);
    void clear();
    int count(unsigned event) const;
    int total() const;
    std::vector<std::pair<unsigned, int>> all() const;
    bool cameOnlyFromOtherThreads() const;  // than the test's
    // For the real-time cases only: waits until `n` of the event have come.
    bool waitFor(unsigned event, int n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // Callbacks of both libraries; ctx is an EventLog.
    static void usbEvent(unsigned event, void* ctx);
    static void netEvent(unsigned event, int para, void* ctx, VexanamEventExtra* extra);

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::pair<unsigned, int>> m_events;
    std::thread::id m_testThread = std::this_thread::get_id();
    bool m_onTestThread = false;
};

#endif
