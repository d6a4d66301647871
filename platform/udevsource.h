// The kernel's video nodes: found through libudev (which reads sysfs, daemon
// or not), watched through the udev daemon's broadcasts or the kernel's own
// uevents, reached through the real system calls. The monitors report
// video4linux nodes coming and going; every other uevent is read and ignored.
#ifndef KELVRIX_PLATFORM_UDEVSOURCE_H
#define KELVRIX_PLATFORM_UDEVSOURCE_H

#include "uvcsys.h"

struct udev;
struct udev_monitor;

namespace uvcsys {

class UdevSource : public DeviceSource {
public:
    UdevSource();
    ~UdevSource() override;
    UdevSource(const UdevSource&) = delete;
    UdevSource& operator=(const UdevSource&) = delete;

    std::vector<VideoNode> nodes() override;
    bool udevDaemon() const override;
    int monitorFd(MonitorGroup group) override;
    void closeMonitor(MonitorGroup group) override;
    std::vector<std::string> takeNodeChanges(MonitorGroup group) override;
    bool nodeOwner(const std::string& node, NodeOwner& owner) const override;
    bool owns(const std::string& node) const override;
    const SysCalls& calls() const override;

private:
    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitors[2] = {nullptr, nullptr};  // by group
};

// The C library's calls.
const SysCalls& kernelCalls();

}  // namespace uvcsys

#endif
