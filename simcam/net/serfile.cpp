#include "serfile.h"

#include "simcam/scene/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace simcam {

namespace {

// 100 ns ticks from 0001-01-01 to 1970-01-01.
const long long kUnixEpochTicks = 621355968000000000LL;

long long utcTicksNow()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}

long long localOffsetTicks()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return static_cast<long long>(local.tm_gmtoff) * 10000000LL;
}

template <typename T>
void put(uint8_t* at, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<uint8_t>(static_cast<unsigned long long>(value) >> (8 * i));
}

// The stamps from first to before last, as the trailer holds them.
std::vector<uint8_t> stampBytes(const std::vector<uint64_t>& stamps, size_t first, size_t last)
{
    std::vector<uint8_t> bytes((last - first) * 8);
    for (size_t i = first; i < last; ++i)
        put<uint64_t>(bytes.data() + 8 * (i - first), stamps[i]);
    return bytes;
}

std::atomic<SerFile::DiskHook> g_diskHook {nullptr};

void tellDisk(int what, long long bytes)
{
    if (const SerFile::DiskHook hook = g_diskHook.load())
        hook(what, bytes);
}

bool putFrameCount(int fd, size_t frames)
{
    uint8_t count[4];
    put<int32_t>(count, static_cast<int32_t>(frames));
    return pwrite(fd, count, sizeof count, SerFile::kFrameCountAt) == static_cast<ssize_t>(sizeof count);
}

}  // namespace

void SerFile::setDiskHook(DiskHook hook)
{
    g_diskHook.store(hook);
}

SerFile::SerFile(int fd, int stampsFd, cv::Size size, int fps)
    : m_fd(fd)
    , m_stampsFd(stampsFd)
    , m_size(size)
    , m_packed(static_cast<size_t>(size.width) * 3 * static_cast<size_t>(size.height))
    , m_clock(fps)
{
}

SerFile::~SerFile()
{
    if (m_fd >= 0)
        close();
}

std::unique_ptr<SerFile> SerFile::open(const std::string& path, cv::Size size, int fps, PixelOrder order)
{
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, "LUCAM-RECORDER", 14);
    put<int32_t>(header + 14, 0);                                                  // LuID
    put<int32_t>(header + 18, order == PixelOrder::RGB ? kColourRgb : kColourBgr);  // ColorID
    put<int32_t>(header + 22, 1);                                                  // LittleEndian
    put<int32_t>(header + 26, size.width);
    put<int32_t>(header + 30, size.height);
    put<int32_t>(header + 34, 8);  // PixelDepthPerPlane
    put<int32_t>(header + kFrameCountAt, 0);
    // Observer, Instrument and Telescope (40 bytes each, from 42) stay empty.
    const long long utc = utcTicksNow();
    put<int64_t>(header + 162, utc + localOffsetTicks());  // DateTime
    put<int64_t>(header + 170, utc);                       // DateTime_UTC

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // A pipe (a reader taking the frames as they come) has no header to go
    // back to: it gets no stamps file, and its count only when it is completed.
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The stamps file is made with the video, beside it under the name it
    // is made with; it stays there whatever becomes of the video's name.
    const int stampsFd = regular ? ::open((path + ".stamps").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
    if ((regular && stampsFd < 0) || !writeAll(fd, header, sizeof header)) {
        // A file without its header is no video: nothing is left behind.
        const int error = errno;
        removeOpenFile(fd);
        ::close(fd);
        if (stampsFd >= 0) {
            removeOpenFile(stampsFd);
            ::close(stampsFd);
        }
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<SerFile>(new SerFile(fd, stampsFd, size, fps));
}

bool SerFile::write(const uint8_t* frame, unsigned ms)
{
    if (m_fd < 0 || m_failed || !frame)
        return false;
    const size_t row = static_cast<size_t>(m_size.width) * 3;
    const size_t stride = simscene::rowBytes24(m_size.width);
    for (int y = 0; y < m_size.height; ++y)
        std::memcpy(m_packed.data() + y * row, frame + y * stride, row);

    const size_t before = m_stamps.size();
    bool written = writeAll(m_fd, m_packed.data(), m_packed.size());
    if (written) {
        if (m_stamps.empty())
            m_firstTicks = utcTicksNow();
        const long long at = m_clock.next(ms);
        m_stamps.push_back(static_cast<uint64_t>(m_firstTicks + at * 10000));
        if (regular()) {
            const long long end = kHeaderSize + static_cast<long long>(m_stamps.size() * m_packed.size());
            if (m_countedAt < 0 || at - m_countedAt >= kCountEveryMs) {
                written = writeBack(end) && count();
                m_countedAt = at;
            } else if (end - m_started >= kWriteBackBytes) {
                written = writeBack(end);
            }
        }
    }
    if (!written) {
        // Cut the part of the frame that did get out, so the file holds whole frames only.
        m_error = errno;
        m_stamps.resize(before);
        cutAfter(before);
        m_failed = true;
    }
    return written;
}

bool SerFile::writeBack(long long end)
{
    // Waiting for bytes that had a round to go costs the encoder little;
    // waiting for a second of raw frames just written held it up long enough
    // to drop about one frame in ten at 1080p (the recording benchmark).
    if (m_started > m_onDisk) {
        const unsigned all = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
        if (sync_file_range(m_fd, m_onDisk, m_started - m_onDisk, all) != 0)
            return false;
        tellDisk(1, m_started - m_onDisk);
        m_onDisk = m_started;
    }
    if (end > m_started) {
        if (sync_file_range(m_fd, m_started, end - m_started, SYNC_FILE_RANGE_WRITE) != 0)
            return false;
        tellDisk(0, end - m_started);
        m_started = end;
    }
    return true;
}

// The frames reach the disk before their stamps and their count, so that an
// ended program leaves no count of frames the file lacks.
bool SerFile::count()
{
    const size_t onDisk = std::min(m_stamps.size(), static_cast<size_t>(std::max(0LL, m_onDisk - kHeaderSize))
                                                        / m_packed.size());
    if (onDisk <= m_counted)
        return true;
    const std::vector<uint8_t> stamps = stampBytes(m_stamps, m_counted, onDisk);
    if (!writeAll(m_stampsFd, stamps.data(), stamps.size()) || !putFrameCount(m_fd, onDisk))
        return false;
    m_counted = onDisk;
    return true;
}

void SerFile::cutAfter(size_t frames)
{
    const off_t end = kHeaderSize + static_cast<off_t>(frames * m_packed.size());
    if (ftruncate(m_fd, end) == 0)
        lseek(m_fd, end, SEEK_SET);
}

bool SerFile::close()
{
    if (m_fd < 0)
        return false;
    bool ok = !m_failed;
    auto failed = [&] {
        if (!m_error)
            m_error = errno;
        ok = false;
    };
    if (m_stamps.empty()) {
        removeOpenFile(m_fd);  // no frame: no video
    } else {
        // The time stamps are optional; a torn trailer is worse than none.
        const std::vector<uint8_t> trailer = stampBytes(m_stamps, 0, m_stamps.size());
        if (!writeAll(m_fd, trailer.data(), trailer.size())) {
            failed();
            cutAfter(m_stamps.size());
        }
        // The frames and the trailer are on the disk before the header counts
        // them; what waits there is what the last rounds left (see writeBack).
        const long long end = lseek(m_fd, 0, SEEK_END);
        if (fdatasync(m_fd) == 0) {
            tellDisk(1, std::max(0LL, end - m_onDisk));
            m_onDisk = m_started = end;
            if (putFrameCount(m_fd, m_stamps.size()) && fdatasync(m_fd) == 0)
                m_counted = m_stamps.size();
            else
                failed();
        } else {
            failed();
        }
    }
    if (::close(m_fd) != 0)
        failed();
    m_fd = -1;
    // Complete or not, the file has what its header counts: the stamps beside it are done with.
    if (m_stampsFd >= 0) {
        removeOpenFile(m_stampsFd);
        ::close(m_stampsFd);
        m_stampsFd = -1;
    }
    return ok;
}

}  // namespace simcam
