#include "serfile.h"

#include "simcam/scene/picture.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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

}  // namespace

SerFile::SerFile(std::FILE* file, cv::Size size, int fps)
    : m_file(file)
    , m_size(size)
    , m_packed(static_cast<size_t>(size.width) * 3 * static_cast<size_t>(size.height))
    , m_clock(fps)
{
}

SerFile::~SerFile()
{
    if (m_file)
        std::fclose(m_file);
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
    put<int32_t>(header + 38, 0);  // FrameCount, written on close
    // Observer, Instrument and Telescope (40 bytes each, from 42) stay empty.
    const long long utc = utcTicksNow();
    put<int64_t>(header + 162, utc + localOffsetTicks());  // DateTime
    put<int64_t>(header + 170, utc);                       // DateTime_UTC

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return nullptr;
    // Unbuffered: what a failed write leaves is on the disk, not in a buffer that a later call would retry.
    std::setvbuf(f, nullptr, _IONBF, 0);
    if (std::fwrite(header, 1, sizeof header, f) != sizeof header) {
        // A file without its header is no video: nothing is left behind.
        std::fclose(f);
        std::remove(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<SerFile>(new SerFile(f, size, fps));
}

bool SerFile::write(const uint8_t* frame, unsigned ms)
{
    if (!m_file || m_failed || !frame)
        return false;
    const size_t row = static_cast<size_t>(m_size.width) * 3;
    const size_t stride = simscene::rowBytes24(m_size.width);
    for (int y = 0; y < m_size.height; ++y)
        std::memcpy(m_packed.data() + y * row, frame + y * stride, row);

    const long good = std::ftell(m_file);
    if (std::fwrite(m_packed.data(), 1, m_packed.size(), m_file) != m_packed.size()) {
        // Cut the part of the frame that did get out, so the file holds whole frames only.
        m_error = errno;
        std::clearerr(m_file);
        if (ftruncate(fileno(m_file), good) == 0)
            std::fseek(m_file, good, SEEK_SET);
        m_failed = true;
        return false;
    }
    if (m_stamps.empty())
        m_firstTicks = utcTicksNow();
    m_stamps.push_back(static_cast<uint64_t>(m_firstTicks + m_clock.next(ms) * 10000));
    return true;
}

bool SerFile::close()
{
    if (!m_file)
        return false;
    std::vector<uint8_t> trailer(m_stamps.size() * 8);
    for (size_t i = 0; i < m_stamps.size(); ++i)
        put<uint64_t>(trailer.data() + 8 * i, m_stamps[i]);
    const long frames = std::ftell(m_file);
    bool ok = trailer.empty() || std::fwrite(trailer.data(), 1, trailer.size(), m_file) == trailer.size();
    if (!ok) {
        // The time stamps are optional; a torn trailer is worse than none.
        m_error = m_error ? m_error : errno;
        // The file is reported as failed whether or not the cut works.
        std::clearerr(m_file);
        static_cast<void>(ftruncate(fileno(m_file), frames) == 0);
    }
    uint8_t count[4];
    put<int32_t>(count, static_cast<int32_t>(m_stamps.size()));
    const bool counted = std::fseek(m_file, 38, SEEK_SET) == 0 && std::fwrite(count, 1, 4, m_file) == 4;
    const bool closed = std::fclose(m_file) == 0;
    if ((!counted || !closed) && !m_error)
        m_error = errno;
    ok = ok && counted && closed;
    m_file = nullptr;
    return ok && !m_failed;
}

}  // namespace simcam
