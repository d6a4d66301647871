#include "netlibrary.h"

#include "simcam/common/copytext.h"

#include <cstdio>

namespace simcam {

NetLibrary& NetLibrary::instance()
{
    static NetLibrary library;
    return library;
}

NetLibrary::NetLibrary()
    : m_config(loadConfig(reinterpret_cast<const void*>(&NetLibrary::instance)))
{
    for (const CameraEntry& e : m_config.net) {
        const NetModel* model = findNetModel(e.model);
        if (!model) {
            std::fprintf(stderr, "simcam: no network camera model \"%s\"; that camera is left out\n", e.model.c_str());
            continue;
        }
        m_params[m_roster.add(model, e.model, e.fps).id] = std::make_shared<NetParams>(*model);
    }
}

NetLibrary::~NetLibrary()
{
    fini();
}

VXRESULT NetLibrary::init(PVEXANAM_EVENT_CALLBACK cb, void* ctx)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = cb;
        m_callbackCtx = ctx;
    }
    listChanged();
    return VX_S_OK;
}

void NetLibrary::fini()
{
    std::vector<std::shared_ptr<NetDevice>> open;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        open = m_roster.releaseAll();
    }
    for (const auto& device : open)
        device->close();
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
    VexanamEventExtra extra {seq, {0, 0, 0}};
    if (cb)
        cb(event, para, ctx, &extra);
}

void NetLibrary::listChanged()
{
    m_notifier.run([this] { emit(VEXANAM_EVENT_LISTCHANGED, 0, 0); });
}

void NetLibrary::setPrivateFlags(unsigned flag, unsigned mask)
{
    bool changed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool before = listed();
        m_flags = (m_flags & ~mask) | (flag & mask);
        changed = before != listed() && !m_roster.cameras().empty();
    }
    if (changed)
        listChanged();
}

void NetLibrary::fill(const Camera& c, VexanamDevice* r)
{
    *r = VexanamDevice {};
    copyText(r->id, sizeof r->id, c.id);
    copyText(r->name, sizeof r->name, c.name);
    copyText(r->model, sizeof r->model, c.model->name);
    copyText(r->addr, sizeof r->addr, "192.0.2." + c.id.substr(c.id.find('-') + 1));
    copyText(r->serial, sizeof r->serial, "SIM" + c.id);
    copyText(r->firmware, sizeof r->firmware, "1.0");
    r->flag = c.model->flags;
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
    std::lock_guard<std::mutex> lock(m_mutex);
    Camera* c = listed() ? m_roster.find(id) : nullptr;
    if (!c || !c->device.expired())
        return nullptr;
    auto device = std::make_shared<NetDevice>(*c->model, m_params[c->id], c->fps, m_config, m_manual,
                                              [this](unsigned event, int para, unsigned seq) { emit(event, para, seq); });
    c->device = device;
    return static_cast<HVexanam>(m_roster.keep(device));
}

void NetLibrary::close(HVexanam h)
{
    std::shared_ptr<NetDevice> device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_roster.release(h);
    }
    if (device)
        device->close();
}

std::shared_ptr<NetDevice> NetLibrary::device(HVexanam h) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_roster.device(h);
}

VXRESULT NetLibrary::describe(HVexanam h, VexanamDevice* record) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto device = m_roster.device(h);
    if (!device)
        return VX_E_INVALIDARG;
    for (const Camera& c : m_roster.cameras()) {
        if (c.device.lock() == device) {
            if (record)
                fill(c, record);
            return VX_S_OK;
        }
    }
    return VX_E_UNEXPECTED;  // the camera left while open
}

int NetLibrary::attach(const char* model, char* id, int idCapacity)
{
    const NetModel* m = findNetModel(model ? model : "");
    if (!m)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string added = m_roster.add(m, model, 0.0).id;
        m_params[added] = std::make_shared<NetParams>(*m);
        copyText(id, idCapacity > 0 ? static_cast<size_t>(idCapacity) : 0, added);
    }
    listChanged();
    return 0;
}

int NetLibrary::detach(const char* id)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!id || !m_roster.remove(id))
            return -1;
        m_params.erase(id);
    }
    listChanged();
    return 0;
}

void NetLibrary::setManualClock(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manual = on;
}

}  // namespace simcam
