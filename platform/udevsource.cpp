/*
 * Lists the video4linux nodes that have a USB parent through libudev and keeps up to two netlink
 * monitors, one for the udev group and one for the kernel group. Each monitor is made on the first
 * monitorFd call and freed by closeMonitor, and takeNodeChanges drains it into the paths of nodes
 * that were added or removed. Nodes are stat'ed for their owner and mode, and every call goes
 * through kKernel, the real system calls. If udev_new fails, m_udev stays null and every method
 * returns an empty list or -1.
 */
#include "udevsource.h"

#include "platformlog.h"

#include <fcntl.h>
#include <libudev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace uvcsys {

namespace {

// O_CLOEXEC is added to every open so that node descriptors do not pass to programs started
// through exec.
int kernelOpen(const char* path, int flags) { return ::open(path, flags | O_CLOEXEC); }
int kernelIoctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

// The entries must follow the field order of SysCalls: open, close, ioctl, mmap, munmap, poll.
const SysCalls kKernel = {kernelOpen, ::close, kernelIoctl, ::mmap, ::munmap, ::poll};

uint16_t hexAttribute(struct udev_device* dev, const char* name)
{
    const char* text = udev_device_get_sysattr_value(dev, name);
    // sysfs gives the ids as hex text, so "046d" becomes 0x046d. strtoul stops at the first
    // character that is not hex, such as a trailing newline, and a missing attribute gives 0.
    return text ? static_cast<uint16_t>(std::strtoul(text, nullptr, 16)) : 0;
}

}  // namespace

const SysCalls& kernelCalls()
{
    return kKernel;
}

// A failed udev_new only logs a warning; the object still works and lists nothing.
UdevSource::UdevSource()
    : m_udev(udev_new())
{
    if (!m_udev) {
        qCWarning(lcPlatform) << "udev is not available: no UVC camera of the system is listed";
        return;
    }
}

UdevSource::~UdevSource()
{
    // A slot may be null when its monitor was never made, failed, or was closed.
    for (struct udev_monitor* m : m_monitors)
        if (m)
            udev_monitor_unref(m);
    if (m_udev)
        udev_unref(m_udev);
}

bool UdevSource::udevDaemon() const
{
    struct stat st {};
    // Only the existence of the control socket is checked, not whether a daemon answers on it.
    return ::stat("/run/udev/control", &st) == 0;
}

std::vector<VideoNode> UdevSource::nodes()
{
    std::vector<VideoNode> out;
    if (!m_udev)
        return out;
    struct udev_enumerate* e = udev_enumerate_new(m_udev);
    if (!e)
        return out;
    udev_enumerate_add_match_subsystem(e, "video4linux");
    udev_enumerate_scan_devices(e);
    struct udev_list_entry* entry = nullptr;
    // Each entry is a syspath. Every device made from one is unref'd in the same pass, whether or
    // not it is kept.
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        struct udev_device* dev = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        // The parent belongs to the child and is freed with it.
        struct udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
        const char* node = udev_device_get_devnode(dev);
        // Nodes without a USB parent or without a device file are skipped.
        if (usb && node) {
            const char* product = udev_device_get_sysattr_value(usb, "product");
            out.push_back({node, udev_device_get_syspath(usb), hexAttribute(usb, "idVendor"),
                           hexAttribute(usb, "idProduct"), product ? product : ""});
        }
        udev_device_unref(dev);
    }
    udev_enumerate_unref(e);
    return out;
}

int UdevSource::monitorFd(MonitorGroup group)
{
    if (!m_udev)
        return -1;
    // A reference into the slot, where index 0 is the udev group and index 1 the kernel group, so
    // that assigning to m stores the new monitor in the array.
    struct udev_monitor*& m = m_monitors[group == MonitorGroup::Udev ? 0 : 1];
    if (!m) {
        // libudev makes a udev-group monitor that never hears anything while
        // /run/udev/control is missing: once a daemon runs, a new one is needed.
        m = udev_monitor_new_from_netlink(m_udev, group == MonitorGroup::Udev ? "udev" : "kernel");
        if (m) {
            udev_monitor_filter_add_match_subsystem_devtype(m, "video4linux", nullptr);
            // When receiving cannot be enabled, the monitor is freed and the slot left null, so
            // the next call tries again and warns again.
            if (udev_monitor_enable_receiving(m) < 0) {
                udev_monitor_unref(m);
                m = nullptr;
            }
        }
        if (!m)
            qCWarning(lcPlatform) << "no" << (group == MonitorGroup::Udev ? "udev" : "kernel uevent")
                                  << "monitor: UVC cameras plugged in later are not seen";
    }
    return m ? udev_monitor_get_fd(m) : -1;
}

// After a close, the next monitorFd makes a fresh monitor. This is how a udev-group monitor made
// while no daemon ran is replaced.
void UdevSource::closeMonitor(MonitorGroup group)
{
    struct udev_monitor*& m = m_monitors[group == MonitorGroup::Udev ? 0 : 1];
    if (m)
        udev_monitor_unref(m);
    m = nullptr;
}

std::vector<std::string> UdevSource::takeNodeChanges(MonitorGroup group)
{
    std::vector<std::string> changed;
    // A plain copy of the pointer: draining never creates a monitor, and an unmade group yields
    // nothing.
    struct udev_monitor* m = m_monitors[group == MonitorGroup::Udev ? 0 : 1];
    if (!m)
        return changed;
    // The monitor's socket does not block: read until it is empty. The
    // filter keeps video4linux devices; a node without a device file (none
    // such is a camera) changes nothing we list.
    while (struct udev_device* dev = udev_monitor_receive_device(m)) {
        const char* action = udev_device_get_action(dev);
        const char* subsystem = udev_device_get_subsystem(dev);
        const char* node = udev_device_get_devnode(dev);
        // Only add and remove count; change, bind and other actions are dropped. A node that comes
        // and goes within one drain appears twice.
        if (subsystem && std::strcmp(subsystem, "video4linux") == 0 && node && action
            && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            changed.emplace_back(node);
        udev_device_unref(dev);
    }
    return changed;
}

bool UdevSource::nodeOwner(const std::string& node, NodeOwner& owner) const
{
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0)
        return false;
    // owner is written only when stat succeeds.
    owner = {st.st_uid, st.st_gid, st.st_mode};
    return true;
}

bool UdevSource::owns(const std::string&) const
{
    // callsFor asks the sources in reverse order, so this catch-all is reached only after the
    // simulated source has declined.
    return true;  // every node no other source claims is the kernel's
}

const SysCalls& UdevSource::calls() const
{
    return kKernel;
}

}  // namespace uvcsys
