/*
 * Runs the USB camera library as one process-wide object built on first use. enumerate copies the
 * roster's cameras into caller records, and open builds a UsbDevice for a named camera through the
 * shared openWith path. A registered hot-plug callback fires on the notifier thread whenever the
 * library announces a change. The callback pointer and its context are read and written only under
 * m_mutex, and the callback itself runs outside it.
 */
#include "usblibrary.h"

namespace simcam {

UsbLibrary& UsbLibrary::instance()
{
    static UsbLibrary library;
    return library;
}

UsbLibrary::UsbLibrary()
    : SimLibrary("usb-", reinterpret_cast<const void*>(&UsbLibrary::instance))
{
    addConfigured(m_config.usb, "USB");
}

UsbLibrary::~UsbLibrary()
{
    closeAll();
    m_notifier.stop();
}

unsigned UsbLibrary::enumerate(VexacamDeviceV2* records)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    unsigned n = 0;
    for (const Camera& c : m_roster.cameras()) {
        if (n == VEXACAM_MAX)
            break;
        if (records) {
            VexacamDeviceV2& r = records[n];
            copyText(r.displayname, sizeof r.displayname, c.name);
            copyText(r.id, sizeof r.id, c.id);
            // The record points at the model's first member, which simModelOf turns back into the
            // whole SimUsbModel.
            r.model = &c.model->model;
        }
        ++n;
    }
    return n;
}

HVexacam UsbLibrary::open(const char* id)
{
    return static_cast<HVexacam>(openWith(id, [this](const Camera& c) {
        return std::make_shared<UsbDevice>(*c.model, c.fps, c.motion, m_config, m_manual);
    }));
}

void UsbLibrary::setHotPlug(PVEXACAM_HOTPLUG cb, void* ctx)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hotPlug = cb;
    m_hotPlugCtx = ctx;
}

void UsbLibrary::announce()
{
    PVEXACAM_HOTPLUG cb;
    void* ctx;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Pointer and context are copied together under the lock, so a concurrent setHotPlug can
        // never pair one callback with another's context.
        cb = m_hotPlug;
        ctx = m_hotPlugCtx;
    }
    if (cb)
        m_notifier.run([cb, ctx] { cb(ctx); });
}

}  // namespace simcam
