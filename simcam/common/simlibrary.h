// What both camera libraries keep: their cameras (configured and attached by
// tests), the open devices, the manual-clock switch, the call log and the
// calls tests asked to fail. A
// library says how it finds a model and how it tells the program that its
// list changed (the USB hot-plug callback, the network event 1).
#ifndef KELVRIX_SIMCAM_SIMLIBRARY_H
#define KELVRIX_SIMCAM_SIMLIBRARY_H

#include "calllog.h"
#include "config.h"
#include "copytext.h"
#include "notifier.h"
#include "refusals.h"
#include "roster.h"

#include "camera/sdk/vexacam.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace simcam {

template <typename Model, typename Device>
class SimLibrary {
public:
    using Camera = typename Roster<Model, Device>::Camera;

    std::shared_ptr<Device> device(const void* handle) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_roster.device(handle);
    }

    void close(const void* handle)
    {
        std::shared_ptr<Device> device;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            device = m_roster.release(handle);
        }
        if (device)
            device->close();
    }

    // Tests: a camera arrives or leaves; the program has been told when these return.
    int attach(const char* model, char* id, int idCapacity)
    {
        const Model* m = findModel(model ? model : "");
        if (!m)
            return -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const Camera& c = m_roster.add(m, model, 0.0, m_config.motion);
            added(c);
            copyText(id, idCapacity > 0 ? static_cast<size_t>(idCapacity) : 0, c.id);
        }
        announce();
        return 0;
    }

    int detach(const char* id)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!id || !m_roster.remove(id))
                return -1;
            removed(id);
        }
        announce();
        return 0;
    }

    // Tests: cameras opened afterwards make frames only when stepped.
    void setManualClock(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_manual = on;
    }

    CallLog& log() { return m_log; }
    // Tests: calls so named fail from now on (see Refusals).
    void refuse(const char* call) { m_refusals.refuse(call); }
    // Logs a call; true when tests asked that it fail.
    template <typename... Args>
    bool logRefused(const char* name, Args... args)
    {
        return m_refusals.refuses(m_log.add(name, args...));
    }

protected:
    // anchor: an address inside the library, to find simcam.ini beside it.
    SimLibrary(const char* idPrefix, const void* anchor)
        : m_config(loadConfig(anchor))
        , m_roster(idPrefix)
    {
    }
    virtual ~SimLibrary() = default;

    // Models the library does not have are reported and left out.
    void addConfigured(const std::vector<CameraEntry>& entries, const char* kind)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CameraEntry& e : entries) {
            if (const Model* model = findModel(e.model))
                added(m_roster.add(model, e.model, e.fps, e.motion));
            else
                std::fprintf(stderr, "simcam: no %s camera model \"%s\"; that camera is left out\n", kind, e.model.c_str());
        }
    }

    // Opens the camera of the id with make(camera) under the lock; null when
    // the id is unknown, the camera is open already or make declines.
    template <typename Make>
    void* openWith(const char* id, Make&& make)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Camera* c = m_roster.find(id);
        if (!c || !c->device.expired())
            return nullptr;
        std::shared_ptr<Device> device = make(*c);
        if (!device)
            return nullptr;
        c->device = device;
        return m_roster.keep(std::move(device));
    }

    // Streams end before the library goes, so no thread calls into a program that is leaving.
    void closeAll()
    {
        std::vector<std::shared_ptr<Device>> open;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            open = m_roster.releaseAll();
        }
        for (const auto& device : open)
            device->close();
    }

    virtual const Model* findModel(const std::string& name) const = 0;
    // Under the lock: a camera joined or left the list.
    virtual void added(const Camera&) {}
    virtual void removed(const std::string&) {}
    // Without the lock: tells the program that the list changed.
    virtual void announce() = 0;

    mutable std::mutex m_mutex;  // everything below but the notifier and the log
    const SimConfig m_config;
    Roster<Model, Device> m_roster;
    bool m_manual = false;
    Notifier m_notifier;
    CallLog m_log;
    Refusals m_refusals;
};

// The first statement of a put: logs the call, and fails it without a
// change when tests asked for that.
#define SIMCAM_PUT(library, ...)                  \
    do {                                          \
        if ((library).logRefused(__VA_ARGS__))    \
            return VX_E_FAIL;                     \
    } while (0)

// Runs an operation on the open device of a library's handle; a handle that
// is not open answers VX_E_INVALIDARG.
template <typename Library, typename F>
VXRESULT onDeviceOf(const void* handle, F&& f)
{
    const auto device = Library::instance().device(handle);
    return device ? f(*device) : VX_E_INVALIDARG;
}

}  // namespace simcam

#endif
