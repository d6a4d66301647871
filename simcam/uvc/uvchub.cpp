#include "uvchub.h"

#include "simcam/common/config.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace simuvc {

namespace {

const char kNodePrefix[] = "/simcam/uvc/video";
constexpr size_t kLogLines = 10000;

int sysOpen(const char* path, int flags) { return UvcHub::instance().open(path, flags); }
int sysClose(int fd) { return UvcHub::instance().close(fd); }
int sysIoctl(int fd, unsigned long request, void* arg) { return UvcHub::instance().ioctl(fd, request, arg); }
void* sysMmap(void*, size_t length, int, int, int fd, off_t offset) { return UvcHub::instance().mmap(length, fd, offset); }
int sysMunmap(void* addr, size_t) { return UvcHub::instance().munmap(addr); }
int sysPoll(pollfd* fds, nfds_t count, int timeoutMs) { return UvcHub::instance().poll(fds, count, timeoutMs); }

const uvcsys::SysCalls kCalls = {sysOpen, sysClose, sysIoctl, sysMmap, sysMunmap, sysPoll};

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
    m_udevEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_kernelEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const simcam::SimConfig config = simcam::loadConfig(reinterpret_cast<const void*>(&sysOpen));
    m_seed = config.seed;
    m_motion = config.motion;
    for (const simcam::CameraEntry& e : config.uvc)
        if (attachLocked(e.model, e.fps, e.motion) < 0)
            std::fprintf(stderr, "simcam: unknown UVC camera model \"%s\"\n", e.model.c_str());
}

UvcHub::~UvcHub()
{
    for (int fd : {m_udevEvent, m_kernelEvent})
        if (fd >= 0)
            ::close(fd);
}

void UvcHub::reset(uint32_t seed, const simscene::Motion& motion, const std::vector<std::string>& models)
{
    std::vector<std::shared_ptr<UvcCamera>> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Attached& a : m_cameras)
            gone.push_back(a.camera);
        m_cameras.clear();
        m_nextNumber = 1;  // node names go on, as the kernel's do
        m_seed = seed;
        m_motion = motion;
        m_manual = false;
        m_udevDaemon = true;
        for (const std::string& m : models)
            attachLocked(m, 0.0, m_motion);
    }
    for (const auto& c : gone)
        c->unplug();
    clearRequests();
    announce();
}

int UvcHub::attach(const std::string& model, double fps)
{
    int number;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        number = attachLocked(model, fps, m_motion);
    }
    if (number > 0)
        announce();
    return number;
}

int UvcHub::attachLocked(const std::string& model, double fps, const simscene::Motion& motion)
{
    const UvcModel* m = findUvcModel(model);
    if (!m)
        return -1;
    auto camera = std::make_shared<UvcCamera>(*m, fps, m_seed, motion,
        [this](const char* call, uint32_t code, int64_t value, const uint8_t* data, size_t size, int result) {
            log(call, code, value, data, size, result);
        });
    camera->setManualClock(m_manual);
    m_cameras.push_back({m_nextNumber, camera, m_nextNode, false});
    m_nextNode += 2;  // the capture node and the metadata node
    return m_nextNumber++;
}

bool UvcHub::detach(int number)
{
    std::shared_ptr<UvcCamera> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_cameras.begin(); it != m_cameras.end(); ++it)
            if (it->number == number) {
                gone = it->camera;
                m_cameras.erase(it);
                break;
            }
    }
    if (!gone)
        return false;
    gone->unplug();
    announce();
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
    for (const Attached& a : m_cameras)
        a.camera->setManualClock(manual);
}

std::vector<Request> UvcHub::requests() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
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

void UvcHub::announce()
{
    // The kernel sends its uevent; the udev daemon, when one runs, sends its own after it.
    bool daemon;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        daemon = m_udevDaemon;
    }
    const uint64_t one = 1;
    for (int fd : {m_kernelEvent, daemon ? m_udevEvent : -1})
        if (fd >= 0 && ::write(fd, &one, sizeof one) < 0)
            std::perror("simcam: UVC hot-plug event");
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
    return group == uvcsys::MonitorGroup::Udev ? m_udevEvent : m_kernelEvent;
}

bool UvcHub::takeChanges()
{
    bool changed = false;
    for (int fd : {m_udevEvent, m_kernelEvent}) {
        uint64_t count = 0;
        changed = (fd >= 0 && ::read(fd, &count, sizeof count) == sizeof count && count > 0) || changed;
    }
    return changed;
}

bool UvcHub::owns(const std::string& node) const
{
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
                const int fd = m_nextFd++;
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
    void* addr = memory->data();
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
        fds[0].revents = POLLNVAL;
        return 1;
    }
    fds[0].revents = static_cast<short>(h.camera->poll(fds[0].fd, timeoutMs) & (fds[0].events | POLLERR | POLLHUP));
    return fds[0].revents ? 1 : 0;
}

}  // namespace simuvc

uvcsys::DeviceSource& uvcsys::simulatedSource()
{
    return simuvc::UvcHub::instance();
}
