// The seam between the UVC back end and the operating system: the six system
// calls the back end makes on a video node, and a source of video nodes with a
// change monitor. The kernel and udev are one implementation; the simulated
// UVC device of simcam/ is another, answering the same calls the same way, so
// the code a real webcam runs is the code the tests run. No Qt here.
#ifndef KELVRIX_PLATFORM_UVCSYS_H
#define KELVRIX_PLATFORM_UVCSYS_H

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace uvcsys {

// The calls as the C library declares them: -1 (MAP_FAILED for mmap) and errno on failure.
struct SysCalls {
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*ioctl)(int fd, unsigned long request, void* arg);
    void* (*mmap)(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
    int (*munmap)(void* addr, size_t length);
    int (*poll)(struct pollfd* fds, nfds_t count, int timeoutMs);
};

// One video4linux node of a USB device.
struct VideoNode {
    std::string node;         // the path to open, e.g. /dev/video0
    std::string usbDevice;    // the USB device it belongs to (all nodes of one camera share it)
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string productName;  // the device's own product name; may be empty
};

// Where a monitor hears of devices coming and going: the udev daemon's
// broadcasts, sent once it has handled a device (nothing comes while no
// daemon runs, as in containers and minimal systems; a monitor made then
// stays silent even after a daemon starts), or the kernel's own uevents, sent
// as the device appears.
enum class MonitorGroup { Udev, Kernel };

// Who owns a device node and its permission bits.
struct NodeOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

// Where video nodes come from and which calls reach them.
class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    // The video4linux nodes whose parent is a USB device, in the source's order.
    virtual std::vector<VideoNode> nodes() = 0;
    // Whether a udev daemon runs now (its control socket /run/udev/control exists).
    virtual bool udevDaemon() const = 0;
    // Watches a group: a descriptor that turns readable when a device may
    // have come or gone; -1 when the source cannot watch. The monitor is made
    // at the first call and kept until closeMonitor.
    virtual int monitorFd(MonitorGroup group) = 0;
    virtual void closeMonitor(MonitorGroup group) = 0;
    // Reads what a group's monitor holds: the video nodes that came or went
    // (other devices, such as the USB device itself, are read and left out).
    virtual std::vector<std::string> takeNodeChanges(MonitorGroup group) = 0;
    // Empties both monitors; true when a video node came or went.
    bool takeChanges()
    {
        const bool udev = !takeNodeChanges(MonitorGroup::Udev).empty();
        return !takeNodeChanges(MonitorGroup::Kernel).empty() || udev;
    }
    // The owner and mode of a node; false when it cannot be looked at.
    virtual bool nodeOwner(const std::string& node, NodeOwner& owner) const = 0;
    // Whether a node path belongs to this source, and the calls that reach its nodes.
    virtual bool owns(const std::string& node) const = 0;
    virtual const SysCalls& calls() const = 0;
};

// The simulated UVC cameras that simcam.ini lists; defined by the simulated
// device beside the program (simcam/uvc), which the program links.
DeviceSource& simulatedSource();

}  // namespace uvcsys

#endif
