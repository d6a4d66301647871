/*
 * Prepares the simulated camera libraries once per process. It writes a scene and camera list to a
 * scratch ini, points KELVRIX_SIMCAM at it, loads the libraries and resolves the simulators'
 * control entry points into function pointers. It then switches both simulators to their manual
 * clock. EventLog collects simulator callbacks from any thread under one mutex and lets tests wait
 * until an event has come a given number of times.
 */
#include "simlibs.h"

#include "testenv.h"

#include <QFile>
#include <QLibrary>

#include <gtest/gtest.h>

#include <algorithm>

// The same models, in the same order, as the [usb] and [net] sections of kConfig, and the counts
// are these arrays' lengths.
const char* const kUsbModels[] = {"SC1080C", "SC1080M", "SC2100TR", "SC1300T", "SC5100S", "SC6200TC", "SC2000AF"};
const int kUsbCameraCount = 7;
const char* const kNetModels[] = {"NC1080", "NC720G"};
const int kNetCameraCount = 2;

namespace {
const char kConfig[] = R"(# the cameras of the simulated camera tests
[scene]
seed = 7
path = still
speed = 0
focus_range = 0
[usb]
camera = SC1080C
camera = SC1080M
camera = SC2100TR
camera = SC1300T
camera = SC5100S
camera = SC6200TC
camera = SC2000AF
[net]
camera = NC1080
camera = NC720G
)";
}  // namespace

SimLibs& SimLibs::get()
{
    // A function-local static, built once on first use, with its initialisation thread-safe as the
    // language guarantees.
    static SimLibs libs;
    return libs;
}

SimLibs::SimLibs()
{
    // Written and exported before initLoader, so the config is in place when the libraries load.
    const QString config = testenv::scratchDir() + "/simcam.ini";
    QFile file(config);
    // When the open fails nothing is written, but the variable is still set to the path.
    if (file.open(QIODevice::WriteOnly))
        file.write(kConfig);
    file.close();
    qputenv("KELVRIX_SIMCAM", config.toLocal8Bit());

    // Failures are recorded, not fatal: construction goes on, and entry points that resolve to
    // nothing stay null.
    if (!loader.initLoader(testenv::binDir()))
        ADD_FAILURE() << "the simulated camera libraries did not load from " << testenv::binDir().toStdString();
    EXPECT_TRUE(loader.missingOperations().isEmpty()) << loader.missingOperations().join(", ").toStdString();
#define RESOLVE(lib, member, name) member = reinterpret_cast<decltype(member)>(loader.lib->resolve(name))
    RESOLVE(m_vexacamLib, usbAttach, "SimcamUsb_Attach");
    RESOLVE(m_vexacamLib, usbDetach, "SimcamUsb_Detach");
    RESOLVE(m_vexacamLib, usbInjectError, "SimcamUsb_InjectError");
    RESOLVE(m_vexacamLib, usbSetManualClock, "SimcamUsb_SetManualClock");
    RESOLVE(m_vexacamLib, usbStep, "SimcamUsb_Step");
    RESOLVE(m_vexacamLib, usbReadLog, "SimcamUsb_ReadLog");
    RESOLVE(m_vexacamLib, usbClearLog, "SimcamUsb_ClearLog");
    RESOLVE(m_vexacamLib, usbRefuse, "SimcamUsb_Refuse");
    RESOLVE(m_vexanamLib, netAttach, "SimcamNet_Attach");
    RESOLVE(m_vexanamLib, netDetach, "SimcamNet_Detach");
    RESOLVE(m_vexanamLib, netInjectError, "SimcamNet_InjectError");
    RESOLVE(m_vexanamLib, netSetManualClock, "SimcamNet_SetManualClock");
    RESOLVE(m_vexanamLib, netStep, "SimcamNet_Step");
    RESOLVE(m_vexanamLib, netReadLog, "SimcamNet_ReadLog");
    RESOLVE(m_vexanamLib, netClearLog, "SimcamNet_ClearLog");
    RESOLVE(m_vexanamLib, netRefuse, "SimcamNet_Refuse");
    RESOLVE(m_vexanamLib, netSetDiskHook, "SimcamNet_SetDiskHook");
    RESOLVE(m_vexanamLib, netTakeOverlaps, "SimcamNet_TakeOverlaps");
#undef RESOLVE
    // Both simulators start with the manual clock on, before any test runs.
    usbSetManualClock(1);
    netSetManualClock(1);
}

void EventLog::add(unsigned event, int para)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.emplace_back(event, para);
    // Sticky: once any event arrived on the test thread this stays true, and clear() does not
    // reset it.
    m_onTestThread = m_onTestThread || std::this_thread::get_id() == m_testThread;
    // Wakes waitFor, which recounts under the mutex.
    m_arrived.notify_all();
}

void EventLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

int EventLog::count(unsigned event) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_events.begin(), m_events.end(), [&](const auto& e) { return e.first == event; }));
}

int EventLog::total() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_events.size());
}

std::vector<std::pair<unsigned, int>> EventLog::all() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

bool EventLog::cameOnlyFromOtherThreads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_onTestThread;
}

bool EventLog::waitFor(unsigned event, int n, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts the whole log, so events logged before the call count too. It is true once n have
    // arrived and false when the limit passes first.
    return m_arrived.wait_for(lock, limit, [&] {
        return std::count_if(m_events.begin(), m_events.end(), [&](const auto& e) { return e.first == event; }) >= n;
    });
}

void EventLog::usbEvent(unsigned event, void* ctx)
{
    // ctx is the EventLog given with the callback, and USB events carry no parameter, so add's
    // default is used.
    static_cast<EventLog*>(ctx)->add(event);
}

void EventLog::netEvent(unsigned event, int para, void* ctx, VexanamEventExtra*)
{
    // The extra event data is ignored.
    static_cast<EventLog*>(ctx)->add(event, para);
}
