// The simulated UVC cameras of the process, seen as the kernel and udev would
// show them: each attached camera has a capture node and a metadata node under
// /simcam/uvc/, and the six system calls of the UVC back end reach them by
// those paths. Cameras come from simcam.ini on first use; tests attach and
// detach them, step their frames and read the requests they received.
// Thread-safe. No Qt.
#ifndef KELVRIX_SIMUVC_UVCHUB_H
#define KELVRIX_SIMUVC_UVCHUB_H

#include "uvccamera.h"

#include "platform/uvcsys.h"
#include "simcam/scene/stagepath.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simuvc {

// One request a camera received, for tests.
struct Request {
    std::string call;  // "S_CTRL", "S_FMT", "REQBUFS", "STREAMON", "STREAMOFF", "XU"
    uint32_t code;     // S_CTRL: control id; S_FMT: pixel format; REQBUFS: count asked; XU: unit << 16 | selector << 8 | query
    int64_t value;     // S_CTRL: value asked; S_FMT: width << 32 | height asked; REQBUFS: count given; XU: size
    std::vector<uint8_t> data;  // XU: the bytes sent or received
    int result;        // 0 or the errno value answered
};

class UvcHub : public uvcsys::DeviceSource {
public:
    static UvcHub& instance();

    // Tests: unplugs every camera and attaches the models listed (numbered
    // from 1 again), with a fresh request log.
    void reset(uint32_t seed, const simscene::Motion& motion, const std::vector<std::string>& models);
    // A camera arrives: its number (from 1), or -1 for an unknown model.
    int attach(const std::string& model, double fps = 0.0);
    // A camera leaves: its open handles fail from now on.
    bool detach(int number);
    std::shared_ptr<UvcCamera> camera(int number) const;
    // Cameras make frames only when stepped (UvcCamera::step).
    void setManualClock(bool manual);
    // Whether the "udev daemon" runs: without it, cameras coming and going
    // reach only the kernel's group, and their nodes stay root's alone. It
    // runs until told otherwise.
    void setUdevDaemon(bool running);
    // A USB device with no video node arrives (a memory stick, a hub).
    void attachOtherUsbDevice();
    // The nodes of a camera refuse to open with EACCES, as a node the user
    // may not open (not in the video group, no udev rules to grant it).
    void denyAccess(int number, bool denied);
    std::vector<Request> requests() const;
    void clearRequests();

    // The device source.
    std::vector<uvcsys::VideoNode> nodes() override;
    bool udevDaemon() const override;
    int monitorFd(uvcsys::MonitorGroup group) override;
    void closeMonitor(uvcsys::MonitorGroup group) override;
    std::vector<std::string> takeNodeChanges(uvcsys::MonitorGroup group) override;
    bool nodeOwner(const std::string& node, uvcsys::NodeOwner& owner) const override;
    bool owns(const std::string& node) const override;
    const uvcsys::SysCalls& calls() const override;

    // The system calls, as the C library answers them.
    int open(const char* path, int flags);
    int close(int fd);
    int ioctl(int fd, unsigned long request, void* arg);
    void* mmap(size_t length, int fd, off_t offset);
    int munmap(void* addr);
    int poll(pollfd* fds, nfds_t count, int timeoutMs);

private:
    UvcHub();
    ~UvcHub() override;

    struct Attached {
        int number;
        std::shared_ptr<UvcCamera> camera;
        int captureNode;  // /simcam/uvc/videoN
        bool denied;
        uvcsys::NodeOwner owner;  // of both its nodes
    };
    // One uevent: "add" or "remove", the subsystem, the device file (may be empty).
    struct Uevent {
        std::string action;
        std::string subsystem;
        std::string devnode;
    };
    struct Monitor {
        int fd = -1;        // an eventfd, readable while events wait
        bool live = false;  // false: a udev-group monitor made with no daemon running
        std::deque<Uevent> events;
    };
    struct Handle {
        std::shared_ptr<UvcCamera> camera;
        bool meta;
        bool nonBlocking;
    };
    struct Mapping {
        std::shared_ptr<std::vector<uint8_t>> memory;
        std::shared_ptr<UvcCamera> camera;
    };

    int attachLocked(const std::string& model, double fps, const simscene::Motion& motion);
    // The uevents of a camera's USB device and its nodes arriving or leaving.
    std::vector<Uevent> cameraUevents(const Attached& a, const char* action) const;
    void announce(const std::vector<Uevent>& events);
    Monitor& monitor(uvcsys::MonitorGroup group) { return m_monitors[group == uvcsys::MonitorGroup::Udev ? 0 : 1]; }
    void log(const char* call, uint32_t code, int64_t value, const uint8_t* data, size_t size, int result);
    bool handle(int fd, Handle& out) const;

    mutable std::mutex m_mutex;
    uint32_t m_seed = 1;
    simscene::Motion m_motion;
    bool m_manual = false;
    std::vector<Attached> m_cameras;
    int m_nextNumber = 1;
    int m_nextNode = 0;
    std::map<int, Handle> m_handles;
    int m_nextFd = 0x40000000;  // far above any descriptor the process holds
    std::map<void*, Mapping> m_mappings;
    Monitor m_monitors[2];  // the udev group's, the kernel's
    bool m_udevDaemon = true;
    int m_otherDevices = 0;

    mutable std::mutex m_logMutex;
    std::deque<Request> m_log;
};

}  // namespace simuvc

#endif
