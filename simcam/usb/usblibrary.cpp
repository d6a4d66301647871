#include "usblibrary.h"

#include "simcam/common/copytext.h"

#include <cstdio>

namespace simcam {

UsbLibrary& UsbLibrary::instance()
{
    static UsbLibrary library;
    return library;
}

UsbLibrary::UsbLibrary()
    : m_config(loadConfig(reinterpret_cast<const void*>(&UsbLibrary::instance)))
{
    for (const CameraEntry& e : m_config.usb) {
        if (const SimUsbModel* model = findUsbModel(e.model))
            m_roster.add(model, e.model, e.fps);
        else
            std::fprintf(stderr, "simcam: no USB camera model \"%s\"; that camera is left out\n", e.model.c_str());
    }
}

UsbLibrary::~UsbLibrary()
{
    // Streams end before the library goes, so no thread calls into a program that is leaving.
    std::vector<std::shared_ptr<UsbDevice>> open;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        open = m_roster.releaseAll();
    }
    for (const auto& device : open)
        device->stop();
    m_notifier.stop();
}

unsigned UsbLibrary::enumerate(VexacamDeviceV2* records)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    unsigned n = 0;
    for (const auto& c : m_roster.cameras()) {
        if (n == VEXACAM_MAX)
            break;
        if (records) {
            VexacamDeviceV2& r = records[n];
            copyText(r.displayname, sizeof r.displayname, c.name);
            copyText(r.id, sizeof r.id, c.id);
            r.model = &c.model->model;
        }
        ++n;
    }
    return n;
}

HVexacam UsbLibrary::open(const char* id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* camera = m_roster.find(id);
    if (!camera || !camera->device.expired())
        return nullptr;
    auto device = std::make_shared<UsbDevice>(*camera->model, camera->fps, m_config, m_manual);
    camera->device = device;
    return static_cast<HVexacam>(m_roster.keep(device));
}

void UsbLibrary::close(HVexacam h)
{
    std::shared_ptr<UsbDevice> device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_roster.release(h);
    }
    if (device)
        device->stop();
}

std::shared_ptr<UsbDevice> UsbLibrary::device(HVexacam h) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_roster.device(h);
}

void UsbLibrary::setHotPlug(PVEXACAM_HOTPLUG cb, void* ctx)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hotPlug = cb;
    m_hotPlugCtx = ctx;
}

void UsbLibrary::notifyHotPlug()
{
    PVEXACAM_HOTPLUG cb;
    void* ctx;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cb = m_hotPlug;
        ctx = m_hotPlugCtx;
    }
    if (cb)
        m_notifier.run([cb, ctx] { cb(ctx); });
}

int UsbLibrary::attach(const char* model, char* id, int idCapacity)
{
    const SimUsbModel* m = findUsbModel(model ? model : "");
    if (!m)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copyText(id, idCapacity > 0 ? static_cast<size_t>(idCapacity) : 0, m_roster.add(m, model, 0.0).id);
    }
    notifyHotPlug();
    return 0;
}

int UsbLibrary::detach(const char* id)
{
    bool removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        removed = id && m_roster.remove(id);
    }
    if (!removed)
        return -1;
    notifyHotPlug();
    return 0;
}

void UsbLibrary::setManualClock(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manual = on;
}

}  // namespace simcam
