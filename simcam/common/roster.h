// The cameras a library reports and those open through it: what enumeration
// lists, what Open finds by id, and what a handle stands for. A camera is
// open at most once. Not thread-safe: the library holds its lock around it.
#ifndef KELVRIX_SIMCAM_ROSTER_H
#define KELVRIX_SIMCAM_ROSTER_H

#include "simcam/scene/stagepath.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace simcam {

template <typename Model, typename Device>
class Roster {
public:
    struct Camera {
        std::string id;
        std::string name;
        const Model* model;
        double fps;                    // 0: the model's own
        simscene::Motion motion;       // how its stage and focus move
        std::weak_ptr<Device> device;  // while open
    };

    explicit Roster(std::string idPrefix)
        : m_prefix(std::move(idPrefix))
    {
    }

    // The camera is named after its model, numbered when that name is taken.
    Camera& add(const Model* model, const std::string& modelName, double fps, const simscene::Motion& motion)
    {
        Camera c {m_prefix + std::to_string(++m_serial), modelName, model, fps, motion, {}};
        for (int n = 2; find(c.name, &Camera::name); ++n)
            c.name = modelName + " (" + std::to_string(n) + ")";
        m_cameras.push_back(c);
        return m_cameras.back();
    }

    // The camera leaves; its open device, if any, notices it is unplugged.
    bool remove(const std::string& id)
    {
        const auto it = std::find_if(m_cameras.begin(), m_cameras.end(), [&](const Camera& c) { return c.id == id; });
        if (it == m_cameras.end())
            return false;
        if (const auto device = it->device.lock())
            device->unplug();
        m_cameras.erase(it);
        return true;
    }

    // By id; a null or empty id means the first camera.
    Camera* find(const char* id)
    {
        if (!id || !*id)
            return m_cameras.empty() ? nullptr : &m_cameras.front();
        return find(std::string(id), &Camera::id);
    }

    const std::vector<Camera>& cameras() const { return m_cameras; }

    // Open devices by handle.
    void* keep(std::shared_ptr<Device> device)
    {
        void* handle = device.get();
        m_open[handle] = std::move(device);
        return handle;
    }
    std::shared_ptr<Device> device(const void* handle) const
    {
        const auto it = m_open.find(handle);
        return it == m_open.end() ? nullptr : it->second;
    }
    std::shared_ptr<Device> release(const void* handle)
    {
        const auto it = m_open.find(handle);
        if (it == m_open.end())
            return nullptr;
        std::shared_ptr<Device> device = std::move(it->second);
        m_open.erase(it);
        return device;
    }
    std::vector<std::shared_ptr<Device>> releaseAll()
    {
        std::vector<std::shared_ptr<Device>> all;
        for (auto& entry : m_open)
            all.push_back(std::move(entry.second));
        m_open.clear();
        return all;
    }

private:
    Camera* find(const std::string& value, std::string Camera::*field)
    {
        for (Camera& c : m_cameras) {
            if (c.*field == value)
                return &c;
        }
        return nullptr;
    }

    std::string m_prefix;
    unsigned m_serial = 0;
    std::vector<Camera> m_cameras;
    std::map<const void*, std::shared_ptr<Device>> m_open;
};

}  // namespace simcam

#endif
