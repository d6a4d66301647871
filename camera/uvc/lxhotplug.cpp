#include "lxhotplug.h"

#include "uvclog.h"

#include "base/buildconfig.h"
#include "platform/nodeaccess.h"
#include "platform/v4l2device.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

struct UsbIds {
    unsigned short vendor;
    std::vector<unsigned short> products;
};

const std::vector<UsbIds>& acceptedDevices()
{
    static const std::vector<UsbIds> table = {
        {0x1E4E, {0x0100, 0x0102, 0x0568}},
        {0x05E3, {0x0510, 0xF12C}},
        {0x2CE3, {0x3894}},
        {0x0BDA, {0x5035, 0x3038, 0x3036, 0x3027}},
        {0x1B17, {0x6689, 0x8689, 0x3346}},
        {0x0603, {0x3140}},
        {0x0AC8, {0x3420, 0x3450, 0x3610, 0x3370, 0x8610, 0x8450, 0x8371, 0x8370}},
        {0x04FC, {0x2000}},
        {0x0C45, {0x6366, 0x6367}},
        {0x053A, {0x9230}},
        {0x058F, {0x3822, 0x5566}},
        {0x5001, {0x0547}},
        {0x0547, {0xABCD, 0xABCE, 0xAB01, 0xAB02, 0xAB03, 0xAB04, 0xAB05, 0xAB07, 0xAB0C, 0xAB08, 0xAB09, 0xAB0A,
                  0xAB0B, 0xAB0D, 0xAB0E, 0xAB0F}},
        {0x0BC8, {0x5880}},
        {0x088F, {0x5132}},
        {0x0A47, {0x510A, 0x310A}},
        {0xAA47, {0x510A, 0x3502, 0x3503, 0x5102, 0x5103, 0x12AB, 0x830B, 0x310B, 0x092B, 0x12AA, 0x092A, 0x830A,
                  0x510B, 0x510C, 0x210B, 0x210A, 0x12AC, 0x830C, 0x510E, 0x510D, 0x310C, 0x210C, 0x092C, 0x5111,
                  0x2111, 0x2112}},
    };
    return table;
}

// The models listed under a fixed name whatever they call themselves.
QString displayName(unsigned short product, const std::string& own)
{
    switch (product) {
    case 0x0547:
        return QString::fromUtf8(get__TAVISH());
    case 0xABCE:
        return QString::fromUtf8(get__QUENDA());
    case 0xABCD:
        return QString::fromUtf8(get__QUORLI());
    default:
        return QString::fromLocal8Bit(own.c_str());
    }
}

// What would let the user open a node that refused, where we can tell.
std::string refusalHint(const uvcsys::DeviceSource& source, const std::string& node, int error)
{
    uvcsys::NodeOwner owner;
    if ((error != EACCES && error != EPERM) || !source.nodeOwner(node, owner))
        return std::string();
    return uvcsys::accessHint(owner, uvcsys::currentUser(), uvcsys::groupName(owner.gid));
}

QString hex4(unsigned short v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

}  // namespace

bool match_pid_vid(unsigned short vendor, unsigned short product)
{
    for (const UsbIds& ids : acceptedDevices())
        if (ids.vendor == vendor && std::find(ids.products.begin(), ids.products.end(), product) != ids.products.end())
            return true;
    return false;
}

LxHotplug::LxHotplug(const std::vector<uvcsys::DeviceSource*>& sources, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
{
    for (uvcsys::DeviceSource* source : m_sources) {
        m_watches.push_back(std::make_unique<Watch>(Watch {source, source->udevDaemon()}));
        Watch& w = *m_watches.back();
        // Without a udev daemon the kernel's uevents come as the device
        // appears, before any rule could set the node's permissions, which
        // the enumeration then reports.
        if (!w.daemon)
            qCWarning(lcUvc) << "no udev daemon runs (/run/udev/control is missing): UVC cameras coming and going"
                             << "are followed through the kernel's uevents";
        notifier(source->monitorFd(uvcsys::MonitorGroup::Kernel), w, &LxHotplug::onKernel);
        if (w.daemon)
            watchUdev(w);
    }
}

QSocketNotifier* LxHotplug::notifier(int fd, Watch& w, void (LxHotplug::*handler)(Watch&))
{
    if (fd < 0)
        return nullptr;
    auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(n, &QSocketNotifier::activated, this, [this, &w, handler] { (this->*handler)(w); });
    return n;
}

void LxHotplug::watchUdev(Watch& w)
{
    // A monitor made while no daemon ran hears nothing: a fresh one.
    delete w.udev;
    w.source->closeMonitor(uvcsys::MonitorGroup::Udev);
    w.udev = notifier(w.source->monitorFd(uvcsys::MonitorGroup::Udev), w, &LxHotplug::onUdev);
}

bool LxHotplug::followDaemon(Watch& w)
{
    const bool daemon = w.source->udevDaemon();
    if (daemon == w.daemon)
        return false;
    w.daemon = daemon;
    if (daemon) {
        qCWarning(lcUvc) << "a udev daemon runs now: UVC cameras coming and going are followed through its broadcasts";
        watchUdev(w);
    } else {
        qCWarning(lcUvc) << "the udev daemon stopped: UVC cameras coming and going are followed through the kernel's uevents";
        delete w.udev;
        w.udev = nullptr;
        w.source->closeMonitor(uvcsys::MonitorGroup::Udev);
    }
    return true;
}

void LxHotplug::onKernel(Watch& w)
{
    const std::vector<std::string> nodes = w.source->takeNodeChanges(uvcsys::MonitorGroup::Kernel);
    // While a daemon runs its own broadcast follows, once the node is ready;
    // a daemon that started just now was not heard yet, so this one counts.
    const bool changed = followDaemon(w);
    if (!nodes.empty() && (!w.daemon || changed))
        rescan(nodes);
}

void LxHotplug::onUdev(Watch& w)
{
    const std::vector<std::string> nodes = w.source->takeNodeChanges(uvcsys::MonitorGroup::Udev);
    if (!nodes.empty())
        rescan(nodes);
}

void LxHotplug::rescan(const std::vector<std::string>& changed)
{
    // A node that came or went may be another device's now: asked again.
    for (const std::string& node : changed)
        m_capture.erase(node);
    enumCam();
}

void LxHotplug::enumCam()
{
    QVector<QString> ids, names, nodes;
    std::map<std::string, bool> known;
    for (uvcsys::DeviceSource* source : m_sources) {
        for (const uvcsys::VideoNode& n : source->nodes()) {
            if (!match_pid_vid(n.vendor, n.product))
                continue;
            // uvcvideo gives every camera a metadata node beside its capture
            // node. What a node is stays known while it stays: a camera
            // arriving opens its own nodes only.
            const auto seen = m_capture.find(n.node);
            int error = 0;
            const bool capture = seen != m_capture.end() ? seen->second
                                                         : uvcsys::V4l2Device::isCaptureNode(source->calls(), n.node, &error);
            if (error == 0)
                known[n.node] = capture;
            if (!capture) {
                if (error != 0 && m_refused.insert({n.node, error}).second)
                    qCWarning(lcUvc) << "cannot open the camera node" << n.node.c_str() << ":" << std::strerror(error)
                                     << refusalHint(*source, n.node, error).c_str();
                continue;
            }
            ids.push_back(hex4(n.vendor) + hex4(n.product));
            names.push_back(displayName(n.product, n.productName));
            nodes.push_back(QString::fromStdString(n.node));
        }
    }
    m_capture = std::move(known);
    emit devicePlug(ids, names, nodes);
}
