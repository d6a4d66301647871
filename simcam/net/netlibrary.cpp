/*
 * Keeps the network library's single instance: one NetParams per configured camera, held by camera
 * id and shared with each device opened on that camera, plus the event callback and the private
 * flags. Open builds a NetDevice whose events go through emit to the callback, while enumerate,
 * resolutions and describe read the roster under m_mutex. Clearing flag 2 hides every camera:
 * nothing is listed and nothing opens. Emit copies the callback under the lock but calls it
 * outside, so the callback may call back into the library.
 */
#include "netlibrary.h"

namespace simcam {

NetLibrary& NetLibrary::instance()
{
    // A function-local static is built on the first call, and C++ makes that first construction
    // thread-safe.
    static NetLibrary library;
    return library;
}

NetLibrary::NetLibrary()
    : SimLibrary("net-", reinterpret_cast<const void*>(&NetLibrary::instance))
{
    addConfigured(m_config.net, "network");
}

NetLibrary::~NetLibrary()
{
    // Devices are closed and the notifier stopped while the members they use still exist.
    fini();
}

void NetLibrary::added(const Camera& camera)
{
    // Assigning rather than inserting means a camera added again under the same id starts over
    // from the model's defaults.
    m_params[camera.id] = std::make_shared<NetParams>(*camera.model);
}

VXRESULT NetLibrary::init(PVEXANAM_EVENT_CALLBACK cb, void* ctx)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = cb;
        m_callbackCtx = ctx;
    }
    // Called after the lock is released, since the announced event reaches emit, which takes
    // m_mutex itself.
    announce();
    return VX_S_OK;
}

void NetLibrary::fini()
{
    // Devices close first so none reports after the callback is cleared; stopping the notifier
    // drops any pending list-changed event.
    closeAll();
    m_notifier.stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = nullptr;
    m_callbackCtx = nullptr;
}

void NetLibrary::emit(unsigned event, int para, unsigned seq)
{
    PVEXANAM_EVENT_CALLBACK cb;
    void* ctx;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cb = m_callback;
        ctx = m_callbackCtx;
    }
    // Only the sequence number is carried; the extra lives on this stack frame, so it is valid
    // only during the call.
    VexanamEventExtra extra {seq, {0, 0, 0}};
    if (cb)
        cb(event, para, ctx, &extra);
}

void NetLibrary::announce()
{
    m_notifier.run([this] { emit(VEXANAM_EVENT_LISTCHANGED, 0, 0); });
}

void NetLibrary::setPrivateFlags(unsigned flag, unsigned mask)
{
    bool changed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool before = listed();
        // For example, with m_flags all ones, flag 0 and mask 2, only bit 2 clears and listed()
        // turns false.
        m_flags = (m_flags & ~mask) | (flag & mask);
        // An event is sent only when visibility actually flips and there is a camera whose
        // appearance or loss matters.
        changed = before != listed() && !m_roster.cameras().empty();
    }
    if (changed)
        announce();
}

void NetLibrary::fill(const Camera& c, VexanamDevice* r)
{
    *r = VexanamDevice {};
    copyText(r->id, sizeof r->id, c.id);
    copyText(r->name, sizeof r->name, c.name);
    copyText(r->model, sizeof r->model, c.model->name);
    // The address ends in the part of the id after its first dash; with no dash, find gives npos,
    // npos + 1 wraps to 0 and the whole id is used.
    copyText(r->addr, sizeof r->addr, "192.0.2." + c.id.substr(c.id.find('-') + 1));
    copyText(r->serial, sizeof r->serial, "SIM" + c.id);
    copyText(r->firmware, sizeof r->firmware, "1.0");
    r->flag = c.model->flags;
    // The first resolution is the full one, so the record gives the sensor's full size.
    r->width = static_cast<uint32_t>(c.model->resolutions.front().width);
    r->height = static_cast<uint32_t>(c.model->resolutions.front().height);
    std::copy(std::begin(c.model->range), std::end(c.model->range), r->range);
}

int NetLibrary::enumerate(VexanamDevice* records, int capacity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!listed())
        return 0;
    int n = 0;
    for (const Camera& c : m_roster.cameras()) {
        // A capacity of zero or less yields 0, and a null array only counts the cameras.
        if (n >= capacity)
            break;
        if (records)
            fill(c, &records[n]);
        ++n;
    }
    return n;
}

int NetLibrary::resolutions(const char* id, VexanamResolution* res)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Camera* c = id ? m_roster.find(id) : nullptr;
    if (!c)
        return -1;
    const auto& list = c->model->resolutions;
    // The count is capped at VEXANAM_RES_MAX, so a longer list is cut to what the record holds.
    const int n = static_cast<int>(std::min<size_t>(list.size(), VEXANAM_RES_MAX));
    if (res) {
        *res = VexanamResolution {};
        res->count = static_cast<uint32_t>(n);
        for (int i = 0; i < n; ++i) {
            res->width[i] = list[static_cast<size_t>(i)].width;
            res->height[i] = list[static_cast<size_t>(i)].height;
        }
    }
    return n;
}

HVexanam NetLibrary::open(const char* id)
{
    return static_cast<HVexanam>(openWith(id, [this](const Camera& c) -> std::shared_ptr<NetDevice> {
        // While flag 2 is clear, no device is made, so the open yields no handle.
        if (!listed())
            return nullptr;
        // The device shares this camera's NetParams, which is why settings outlast a close.
        return std::make_shared<NetDevice>(*c.model, m_params[c.id], c.fps, c.motion, m_config, m_manual,
                                           [this](unsigned event, int para, unsigned seq) { emit(event, para, seq); });
    }));
}

VXRESULT NetLibrary::describe(HVexanam h, VexanamDevice* record) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto device = m_roster.device(h);
    if (!device)
        return VX_E_INVALIDARG;
    for (const Camera& c : m_roster.cameras()) {
        // A camera is matched through its weak pointer to the open device.
        if (c.device.lock() == device) {
            if (record)
                fill(c, record);
            return VX_S_OK;
        }
    }
    return VX_E_UNEXPECTED;  // the camera left while open
}

}  // namespace simcam
