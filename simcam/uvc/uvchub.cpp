/*
 * Stands in for the kernel side of simulated UVC cameras, as one process-wide hub. Each attached
 * camera gets a USB number and two node names, a capture node and the metadata node after it. open
 * hands out fd numbers from the hub's own counter, and ioctl, mmap, munmap and poll forward to the
 * camera behind the fd. Hot-plug uevents queue on each monitor and are signalled through its
 * eventfd until takeNodeChanges drains them. m_mutex guards cameras, handles, mappings and
 * monitors, m_logMutex guards the request log, and unplug, closed, ioctl, map, unmapped and poll
 * run with m_mutex released.
 */
#include "uvchub.h"

#include "simcam/common/config.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace simuvc {

namespace {

const char kNodePrefix[] = "/simcam/uvc/video";
const char kUsbPrefix[] = "/simcam/usb/";
constexpr size_t kLogLines = 10000;

// These adapters route the system-call table to the singleton, so the back end's calls reach the
// hub.
int sysOpen(const char* path, int flags) { return UvcHub::instance().open(path, flags); }
int sysClose(int fd) { return UvcHub::instance().close(fd); }
int sysIoctl(int fd, unsigned long request, void* arg) { return UvcHub::instance().ioctl(fd, request, arg); }
void* sysMmap(void*, size_t length, int, int, int fd, off_t offset) { return UvcHub::instance().mmap(length, fd, offset); }
int sysMunmap(void* addr, size_t) { return UvcHub::instance().munmap(addr); }
int sysPoll(pollfd* fds, nfds_t count, int timeoutMs) { return UvcHub::instance().poll(fds, count, timeoutMs); }

const uvcsys::SysCalls kCalls = {sysOpen, sysClose, sysIoctl, sysMmap, sysMunmap, sysPoll};

// POSIX style: errno set, -1 returned.
int fail(int error)
{
    errno = error;
    return -1;
}

}  // namespace

UvcHub& UvcHub::instance()
{
    static UvcHub* hub = new UvcHub;  // lives to the end of the process, as a kernel would
    return *hub;
}

UvcHub::UvcHub()
{
    const simcam::SimConfig config = simcam::loadConfig(reinterpret_cast<const void*>(&sysOpen));
    m_seed = config.seed;
    m_motion = config.motion;
    // No lock is needed here: the function-local static in instance() is initialised once, and
    // other threads wait for it to finish.
    for (const simcam::CameraEntry& e : config.uvc)
        if (attachLocked(e.model, e.fps, e.motion) < 0)
            std::fprintf(stderr, "simcam: unknown UVC camera model \"%s\"\n", e.model.c_str());
}

UvcHub::~UvcHub()
{
    for (const Monitor& m : m_monitors)
        if (m.fd >= 0)
            ::close(m.fd);
}

void UvcHub::reset(uint32_t seed, const simscene::Motion& motion, const std::vector<std::string>& models)
{
    // The cameras are gathered under the lock and unplugged only after it is released.
    std::vector<std::shared_ptr<UvcCamera>> gone;
    std::vector<Uevent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Attached& a : m_cameras) {
            gone.push_back(a.camera);
            for (const Uevent& e : cameraUevents(a, "remove"))
                events.push_back(e);
        }
        // Open handles and mappings are left alone and keep their cameras alive through the shared
        // pointers.
        m_cameras.clear();
        // A silent udev monitor is dropped: the next one made hears the daemon.
        Monitor& udev = monitor(uvcsys::MonitorGroup::Udev);
        // Closing the fd of a silent udev monitor leaves a later monitorFd call to make a new one,
        // which is live when the daemon runs.
        if (udev.fd >= 0 && !udev.live) {
            ::close(udev.fd);
            udev = Monitor();
        }
        // m_nextNode is not reset, so the new cameras get higher node numbers than any camera
        // before.
        m_nextNumber = 1;  // node names go on, as the kernel's do
        m_seed = seed;
        m_motion = motion;
        m_manual = false;
        m_udevDaemon = true;
        for (const std::string& m : models)
            if (attachLocked(m, 0.0, m_motion) > 0)
                for (const Uevent& e : cameraUevents(m_cameras.back(), "add"))
                    events.push_back(e);
    }
    for (const auto& c : gone)
        c->unplug();
    // The log is cleared only after the unplugs.
    clearRequests();
    // announce takes m_mutex itself, so it has to run after the locked scope ends.
    announce(events);
}

int UvcHub::attach(const std::string& model, double fps)
{
    int number;
    std::vector<Uevent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        number = attachLocked(model, fps, m_motion);
        if (number > 0)
            events = cameraUevents(m_cameras.back(), "add");
    }
    if (number > 0)
        announce(events);
    return number;
}

void UvcHub::attachOtherUsbDevice()
{
    std::vector<Uevent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Other devices are counted apart from cameras and named with an "other-" prefix, so their
        // names never clash with a camera's.
        const std::string device = kUsbPrefix + std::string("other-") + std::to_string(++m_otherDevices);
        // The device, then its interface, which has no device file.
        events = {{"add", "usb", device}, {"add", "usb", ""}};
    }
    announce(events);
}

std::vector<UvcHub::Uevent> UvcHub::cameraUevents(const Attached& a, const char* action) const
{
    // device_add sends a uevent for each device: the USB device (its file
    // under /dev/bus/usb), its interfaces (no file), and each video node
    // uvcvideo registers (video_register_device); removal goes the other way.
    const std::string usb = kUsbPrefix + std::to_string(a.number);
    // Added in the order USB device, interface, capture node, metadata node; the reversal makes a
    // removal start at the metadata node and end at the USB device.
    std::vector<Uevent> events = {{action, "usb", usb}, {action, "usb", ""}};
    for (int n : {a.captureNode, a.captureNode + 1})
        events.push_back({action, "video4linux", kNodePrefix + std::to_string(n)});
    if (std::string(action) == "remove")
        std::reverse(events.begin(), events.end());
    return events;
}

int UvcHub::attachLocked(const std::string& model, double fps, const simscene::Motion& motion)
{
    const UvcModel* m = findUvcModel(model);
    // Callers treat only a positive result as an attached camera.
    if (!m)
        return -1;
    auto camera = std::make_shared<UvcCamera>(*m, fps, m_seed, motion,
        [this](const char* call, uint32_t code, int64_t value, const uint8_t* data, size_t size, int result) {
            log(call, code, value, data, size, result);
        });
    camera->setManualClock(m_manual);
    // The node's owner: devtmpfs_create_node makes it root's with mode 0600
    // (video4linux asks for no other); the udev daemon's default rules give
    // video4linux nodes the group video and mode 0660.
    uvcsys::NodeOwner owner {0, 0, S_IFCHR | 0600};
    if (m_udevDaemon) {
        const struct group* video = getgrnam("video");
        // When the group database has no video group, gid 44 is used.
        owner.gid = video ? video->gr_gid : 44;
        owner.mode = S_IFCHR | 0660;
    }
    m_cameras.push_back({m_nextNumber, camera, m_nextNode, false, owner});
    m_nextNode += 2;  // the capture node and the metadata node
    // The camera numbers run 1, 2, 3 and so on, and each camera's nodes are m_nextNode and the one
    // after it.
    return m_nextNumber++;
}

bool UvcHub::detach(int number)
{
    std::shared_ptr<UvcCamera> gone;
    std::vector<Uevent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_cameras.begin(); it != m_cameras.end(); ++it)
            if (it->number == number) {
                gone = it->camera;
                events = cameraUevents(*it, "remove");
                // Only the first camera with that number is removed.
                m_cameras.erase(it);
                break;
            }
    }
    if (!gone)
        return false;
    // unplug and announce run after m_mutex is released.
    gone->unplug();
    announce(events);
    return true;
}

std::shared_ptr<UvcCamera> UvcHub::camera(int number) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Attached& a : m_cameras)
        if (a.number == number)
            return a.camera;
    return nullptr;
}

void UvcHub::setManualClock(bool manual)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manual = manual;
    // Cameras attached later get the same setting in attachLocked.
    for (const Attached& a : m_cameras)
        a.camera->setManualClock(manual);
}

std::vector<Request> UvcHub::requests() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    // The caller receives a copy, so later log writes do not change it.
    return {m_log.begin(), m_log.end()};
}

void UvcHub::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.clear();
}

void UvcHub::log(const char* call, uint32_t code, int64_t value, const uint8_t* data, size_t size, int result)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.push_back({call, code, value, std::vector<uint8_t>(data, data + size), result});
    // The log keeps at most 10000 entries, dropping the oldest first.
    if (m_log.size() > kLogLines)
        m_log.pop_front();
}

void UvcHub::setUdevDaemon(bool running)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_udevDaemon = running;
}

void UvcHub::denyAccess(int number, bool denied)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Attached& a : m_cameras)
        if (a.number == number)
            a.denied = denied;
}

void UvcHub::announce(const std::vector<Uevent>& events)
{
    // The kernel sends its uevents; the udev daemon, when one runs, sends its
    // own after it, to the monitors that joined its group.
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t one = 1;
    for (Monitor& m : m_monitors) {
        const bool udev = &m == &monitor(uvcsys::MonitorGroup::Udev);
        // The kernel monitor hears every event, while the udev monitor hears them only when it was
        // made live and the daemon still runs.
        if (m.fd < 0 || events.empty() || (udev && (!m.live || !m_udevDaemon)))
            continue;
        m.events.insert(m.events.end(), events.begin(), events.end());
        // Each announcement adds 1 to the eventfd counter, which wakes a poller; the events pile
        // up until takeNodeChanges.
        if (::write(m.fd, &one, sizeof one) < 0)
            std::perror("simcam: UVC hot-plug event");
    }
}

std::vector<uvcsys::VideoNode> UvcHub::nodes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uvcsys::VideoNode> out;
    for (const Attached& a : m_cameras) {
        const UvcModel& m = a.camera->model();
        const std::string usb = "simcam-usb-" + std::to_string(a.number);
        for (int n : {a.captureNode, a.captureNode + 1})
            out.push_back({kNodePrefix + std::to_string(n), usb, m.vendor, m.product, m.productName});
    }
    return out;
}

bool UvcHub::udevDaemon() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_udevDaemon;
}

int UvcHub::monitorFd(uvcsys::MonitorGroup group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Monitor& m = monitor(group);
    if (m.fd < 0) {
        // EFD_NONBLOCK makes the read in takeNodeChanges fail at once, rather than block, when
        // nothing was signalled.
        m.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // device_monitor_new_full: a udev-group monitor made while
        // /run/udev/control is missing joins no group and hears nothing, ever.
        m.live = group == uvcsys::MonitorGroup::Kernel || m_udevDaemon;
    }
    return m.fd;
}

void UvcHub::closeMonitor(uvcsys::MonitorGroup group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Monitor& m = monitor(group);
    if (m.fd >= 0)
        ::close(m.fd);
    // Resetting the monitor also discards events still queued on it.
    m = Monitor();
}

std::vector<std::string> UvcHub::takeNodeChanges(uvcsys::MonitorGroup group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Monitor& m = monitor(group);
    std::vector<std::string> changed;
    uint64_t count = 0;
    // The read resets the eventfd counter; without a signal it returns nothing and leaves the
    // queued events in place.
    if (m.fd < 0 || ::read(m.fd, &count, sizeof count) != sizeof count)
        return changed;
    for (const Uevent& e : m.events)
        if (e.subsystem == "video4linux" && !e.devnode.empty())
            changed.push_back(e.devnode);
    m.events.clear();
    return changed;
}

bool UvcHub::nodeOwner(const std::string& node, uvcsys::NodeOwner& owner) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Attached& a : m_cameras)
        for (int n : {a.captureNode, a.captureNode + 1})
            if (node == kNodePrefix + std::to_string(n)) {
                owner = a.owner;
                return true;
            }
    return false;
}

bool UvcHub::owns(const std::string& node) const
{
    // This matches the prefix alone: a node name with no camera behind it still counts as owned,
    // and opening it fails with ENOENT.
    return node.rfind(kNodePrefix, 0) == 0;
}

const uvcsys::SysCalls& UvcHub::calls() const
{
    return kCalls;
}

int UvcHub::open(const char* path, int flags)
{
    const std::string node = path ? path : "";
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Attached& a : m_cameras)
        for (int n : {a.captureNode, a.captureNode + 1})
            if (node == kNodePrefix + std::to_string(n)) {
                if (a.denied)
                    return fail(EACCES);  // may_open: the node's mode does not let the user in
                // fd numbers only ever increase and are never reused, even after a close.
                const int fd = m_nextFd++;
                // The second node of a camera opens as its metadata handle.
                m_handles[fd] = {a.camera, n != a.captureNode, (flags & O_NONBLOCK) != 0};
                return fd;
            }
    return fail(ENOENT);
}

bool UvcHub::handle(int fd, Handle& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_handles.find(fd);
    if (it == m_handles.end())
        return false;
    // The copy holds the camera's shared pointer, so the camera outlives a close made on another
    // thread during the call.
    out = it->second;
    return true;
}

int UvcHub::close(int fd)
{
    std::shared_ptr<UvcCamera> camera;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_handles.find(fd);
        if (it == m_handles.end())
            return fail(EBADF);
        camera = it->second.camera;
        m_handles.erase(it);
    }
    // The camera hears of the close only after the hub lock is released.
    camera->closed(fd);
    return 0;
}

int UvcHub::ioctl(int fd, unsigned long request, void* arg)
{
    Handle h;
    if (!handle(fd, h))
        return fail(EBADF);
    const int error = h.camera->ioctl(fd, h.meta, h.nonBlocking, request, arg);
    return error ? fail(error) : 0;
}

void* UvcHub::mmap(size_t length, int fd, off_t offset)
{
    Handle h;
    if (!handle(fd, h)) {
        errno = EBADF;
        return MAP_FAILED;
    }
    int error = 0;
    std::shared_ptr<std::vector<uint8_t>> memory = h.camera->map(offset, length, error);
    if (!memory) {
        errno = error;
        return MAP_FAILED;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The buffer's data address is both the mapping's address and its key, so munmap needs exactly
    // that address.
    void* addr = memory->data();
    // The mapping entry keeps the buffer alive until munmap.
    m_mappings[addr] = {memory, h.camera};
    return addr;
}

int UvcHub::munmap(void* addr)
{
    Mapping m;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_mappings.find(addr);
        if (it == m_mappings.end())
            return fail(EINVAL);
        m = it->second;
        m_mappings.erase(it);
    }
    m.camera->unmapped();
    return 0;
}

int UvcHub::poll(pollfd* fds, nfds_t count, int timeoutMs)
{
    // The back end waits on one node at a time.
    if (count != 1 || !fds)
        return fail(EINVAL);
    Handle h;
    if (!handle(fds[0].fd, h)) {
        // As with the kernel, an unknown fd is reported as POLLNVAL and counts as one ready
        // descriptor.
        fds[0].revents = POLLNVAL;
        return 1;
    }
    // The camera's ready bits are masked to the requested events, and POLLERR and POLLHUP always
    // pass through.
    fds[0].revents = static_cast<short>(h.camera->poll(fds[0].fd, timeoutMs) & (fds[0].events | POLLERR | POLLHUP));
    return fds[0].revents ? 1 : 0;
}

}  // namespace simuvc

uvcsys::DeviceSource& uvcsys::simulatedSource()
{
    // The hub itself serves as the simulated device source.
    return simuvc::UvcHub::instance();
}
