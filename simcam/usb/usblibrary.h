// The USB library's own state: its cameras, the open ones, the hot-plug
// callback and the test switches. One per process, made on first use.
#ifndef KELVRIX_SIMCAM_USBLIBRARY_H
#define KELVRIX_SIMCAM_USBLIBRARY_H

#include "usbdevice.h"

#include "simcam/common/simlibrary.h"

namespace simcam {

class UsbLibrary : public SimLibrary<SimUsbModel, UsbDevice> {
public:
    static UsbLibrary& instance();

    // Never more than VEXACAM_MAX records; a null array only counts.
    unsigned enumerate(VexacamDeviceV2* records);
    // Null for an unknown id or a camera that is open already.
    HVexacam open(const char* id);
    void setHotPlug(PVEXACAM_HOTPLUG cb, void* ctx);

private:
    UsbLibrary();
    ~UsbLibrary() override;
    const SimUsbModel* findModel(const std::string& name) const override { return findUsbModel(name); }
    // The hot-plug callback, on the library's notifier thread.
    void announce() override;

    PVEXACAM_HOTPLUG m_hotPlug = nullptr;  // under m_mutex, with its context
    void* m_hotPlugCtx = nullptr;
};

}  // namespace simcam

#endif
