/*
 * Keeps the list of accepted cameras current from the hotplug watcher's devicePlug signal and
 * makes the Linux driver for a chosen node; each enumeration replaces the whole list, and
 * kamloHotPlug then announces it.
 */
#include "lxkamlocamera.h"

#include "lxhotplug.h"
#include "lxkamlolinux.h"
#include "uvclog.h"

#include "platform/uvcsystem.h"

#include <memory>

void LXKAMLOCAMERA::onUVCCamHotplug(const QVector<QString>&, const QVector<QString>&, const QVector<QString>&)
{
}

LXKAMLOCAMERALINUX::LXKAMLOCAMERALINUX()
    : LXKAMLOCAMERALINUX(uvcsys::systemSources())
{
}

LXKAMLOCAMERALINUX::LXKAMLOCAMERALINUX(const std::vector<uvcsys::DeviceSource*>& sources)
    : m_hotplug(new LxHotplug(sources, this))
{
    // Direct: the list is filled before the constructor returns.
    connect(m_hotplug, &LxHotplug::devicePlug, this, &LXKAMLOCAMERALINUX::onUVCCamHotplug);
    m_hotplug->enumCam();
}

QVector<tagLXKAMLODev> LXKAMLOCAMERALINUX::enumKAMLODevice()
{
    return m_devices;
}

LxKAMLO* LXKAMLOCAMERALINUX::createKAMLOCamera(const QString& id, const QString& node)
{
    auto driver = std::make_unique<LXKAMLOLINUX>(id, node);
    // A driver whose capture object did not open is freed here by the unique_ptr rather than
    // handed out.
    if (!driver->hasCapture()) {
        qCWarning(lcUvc) << "cannot open the UVC camera" << id << "at" << node;
        return nullptr;
    }
    return driver.release();
}

void LXKAMLOCAMERALINUX::onUVCCamHotplug(const QVector<QString>& ids, const QVector<QString>& names, const QVector<QString>& nodes)
{
    m_devices.clear();
    // The three vectors are read in step, up to the shortest.
    for (int i = 0; i < ids.size() && i < names.size() && i < nodes.size(); ++i)
        m_devices.push_back({ids[i], names[i], nodes[i]});
    emit kamloHotPlug(QString());
}
