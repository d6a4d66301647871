/*
 * Hooks the network simulator's disk waits through the library the program already loaded.
 * HeldDisk blocks armed waits until the test releases them, and SlowDisk delays every wait. The
 * HeldDisk handshake runs arm(), then the writer's wait sets m_holding, which holds() sees, then
 * release() wakes the writer. Both sides give up after a minute, and only waits of kind 1 are
 * acted on.
 */
#include "helddisk.h"

#include "camera/LXLibLoader.h"
#include "simcam/simcam_test.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

// Through the library the program loaded, whoever loaded it.
void setDiskHook(PSimcamNetDiskHook hook)
{
    const auto set = reinterpret_cast<PSimcamNet_SetDiskHook>(g_lib->m_vexanamLib->resolve("SimcamNet_SetDiskHook"));
    if (set)
        set(hook);
    else
        ADD_FAILURE() << "the network library has no disk hook";
}

}  // namespace

HeldDisk* HeldDisk::s_current = nullptr;

HeldDisk::HeldDisk()
{
    // Set before the hook is installed, so a wait that arrives at once already finds this object.
    s_current = this;
    setDiskHook(&HeldDisk::waited);
}

HeldDisk::~HeldDisk()
{
    // Released first, so a writer blocked in waited returns before the hook and s_current go away.
    release();
    setDiskHook(nullptr);
    s_current = nullptr;
}

void HeldDisk::arm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = true;
}

bool HeldDisk::holds()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // False when no armed wait arrived within a minute.
    return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_holding; });
}

void HeldDisk::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

void HeldDisk::waited(int what, long long)
{
    HeldDisk* self = s_current;
    // With no current HeldDisk, or for any other kind of wait, the writer goes on at once.
    if (!self || what != 1)
        return;
    std::unique_lock<std::mutex> lock(self->m_mutex);
    if (!self->m_armed)
        return;
    self->m_holding = true;
    self->m_changed.notify_all();
    // wait_for unlocks m_mutex while it waits, so the test thread can still take the lock in
    // holds() and release().
    self->m_changed.wait_for(lock, std::chrono::minutes(1), [self] { return self->m_released; });
}

namespace {
std::atomic<int> g_slowDiskMs {0};
}  // namespace

SlowDisk::SlowDisk(int waitMs)
{
    // Stored before the hook goes in, and atomic because the writer's thread reads it.
    g_slowDiskMs = waitMs;
    setDiskHook(&SlowDisk::waited);
}

SlowDisk::~SlowDisk()
{
    setDiskHook(nullptr);
    g_slowDiskMs = 0;
}

void SlowDisk::waited(int what, long long)
{
    if (what == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_slowDiskMs.load()));
}

bool handlesPostedEvents()
{
    bool handled = false;
    QObject receiver;
    // Queued, so the lambda runs only if processEvents below delivers this thread's posted events.
    QMetaObject::invokeMethod(&receiver, [&handled] { handled = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    return handled;
}

int completeSerFrames(const QString& path, int frameBytes)
{
    // The SER header is 178 bytes, with the frame count as a 32-bit value at byte 38, and each
    // frame has an 8-byte stamp in the trailer. For example, 3 frames of 100 bytes make 178 + 3 ×
    // 108 = 502 bytes.
    const int header = 178, countAt = 38, stampBytes = 8;
    QFile file(path);
    // A .stamps file beside it means the stamps are not yet in the trailer, so the file is not
    // complete.
    if (QFileInfo::exists(path + QStringLiteral(".stamps")) || !file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < header)
        return -1;
    int32_t counted = 0;
    std::memcpy(&counted, bytes.constData() + countAt, sizeof counted);
    const qint64 whole = header + static_cast<qint64>(counted) * (frameBytes + stampBytes);
    return bytes.size() == whole ? counted : -1;
}
