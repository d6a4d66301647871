// The USB library's own state: its cameras, the open ones, the hot-plug
// callback and the test switches. One per process, made on first use.
#ifndef KELVRIX_SIMCAM_USBLIBRARY_H
#define KELVRIX_SIMCAM_USBLIBRARY_H

#include "usbdevice.h"

#include "simcam/common/calllog.h"
#include "simcam/common/notifier.h"
#include "simcam/common/roster.h"

namespace simcam {

class UsbLibrary {
public:
    static UsbLibrary& instance();

    // Never more than VEXACAM_MAX records; a null array only counts.
    unsigned enumerate(VexacamDeviceV2* records);
    // Null for an unknown id or a camera that is open already.
    HVexacam open(const char* id);
    void close(HVexacam h);
    std::shared_ptr<UsbDevice> device(HVexacam h) const;
    void setHotPlug(PVEXACAM_HOTPLUG cb, void* ctx);

    // Tests: a camera arrives or leaves (the hot-plug callback has run when they return).
    int attach(const char* model, char* id, int idCapacity);
    int detach(const char* id);
    void setManualClock(bool on);
    CallLog& log() { return m_log; }

private:
    UsbLibrary();
    ~UsbLibrary();
    void notifyHotPlug();

    mutable std::mutex m_mutex;
    SimConfig m_config;
    Roster<SimUsbModel, UsbDevice> m_roster {"usb-"};
    PVEXACAM_HOTPLUG m_hotPlug = nullptr;
    void* m_hotPlugCtx = nullptr;
    bool m_manual = false;
    Notifier m_notifier;
    CallLog m_log;
};

}  // namespace simcam

#endif
