#include "gzipreader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kInputBytes = 1 << 16;
constexpr size_t kWindowBytes = 1 << 16;

}  // namespace

bool GzipReader::magic(const char* bytes, int64_t n)
{
    return n >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

GzipReader::GzipReader() = default;

GzipReader::~GzipReader()
{
    if (m_started)
        inflateEnd(&m_stream);
}

bool GzipReader::open(const QString& path)
{
    if (m_started)
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    // 16 added to the window bits: a gzip member, whose trailer zlib checks.
    if (inflateInit2(&m_stream, 15 + 16) != Z_OK)
        return false;
    m_started = true;
    m_input.resize(kInputBytes);
    return true;
}

bool GzipReader::refill()
{
    // Bytes not yet inflated move to the front: a member's first two bytes
    // may straddle two reads.
    const size_t kept = m_stream.avail_in;
    if (kept > 0 && m_stream.next_in != reinterpret_cast<Bytef*>(m_input.data()))
        std::memmove(m_input.data(), m_stream.next_in, kept);
    const qint64 got = m_file.read(m_input.data() + kept, static_cast<qint64>(m_input.size() - kept));
    m_stream.next_in = reinterpret_cast<Bytef*>(m_input.data());
    m_stream.avail_in = static_cast<uInt>(kept + static_cast<size_t>(std::max<qint64>(got, 0)));
    return got > 0;
}

bool GzipReader::nextMember()
{
    if (m_stream.avail_in < 2)
        refill();
    if (!magic(reinterpret_cast<const char*>(m_stream.next_in), m_stream.avail_in))
        return false;
    return inflateReset(&m_stream) == Z_OK;
}

int64_t GzipReader::inflateInto(char* out, int64_t n)
{
    int64_t got = 0;
    while (got < n && m_started && !m_ended && !m_damaged) {
        if (m_stream.avail_in == 0 && !refill()) {
            m_damaged = true;  // the file ends inside a member
            break;
        }
        const uInt room = static_cast<uInt>(std::min<int64_t>(n - got, 1 << 30));
        m_stream.next_out = reinterpret_cast<Bytef*>(out + got);
        m_stream.avail_out = room;
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        got += room - m_stream.avail_out;
        if (result == Z_STREAM_END) {
            if (!nextMember())
                m_ended = true;
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && m_stream.avail_in == 0)) {
            // A bad header, bad data, or a CRC or length that does not match.
            m_damaged = true;
        }
    }
    m_position += got;
    return got;
}

int64_t GzipReader::read(char* out, int64_t n)
{
    return n > 0 ? inflateInto(out, n) : 0;
}

int64_t GzipReader::skip(int64_t n)
{
    if (m_window.empty())
        m_window.resize(kWindowBytes);
    int64_t done = 0;
    while (done < n) {
        const int64_t want = std::min<int64_t>(n - done, static_cast<int64_t>(m_window.size()));
        const int64_t got = inflateInto(m_window.data(), want);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

bool GzipReader::finish(int64_t limit)
{
    int64_t left = std::max<int64_t>(limit, 0);
    while (!m_ended && !m_damaged) {
        // One byte more than is left tells a stream that goes on past the limit.
        const int64_t got = skip(std::min<int64_t>(left + 1, static_cast<int64_t>(kWindowBytes)));
        if (got > left)
            return false;
        left -= got;
    }
    return m_ended && !m_damaged;
}
