#include "gzipreader.h"

#include <algorithm>

namespace {

// zlib counts its input in 32 bits: a larger file is given in parts.
constexpr int64_t kInputBytes = int64_t(1) << 30;
constexpr size_t kWindowBytes = 1 << 16;

Bytef* zlibInput(const char* bytes)
{
    // zlib only reads its input, though its type says otherwise.
    return reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
}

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

bool GzipReader::open(const char* bytes, int64_t size)
{
    if (m_started || size < 0 || (!bytes && size > 0))
        return false;
    // 16 added to the window bits: a gzip member, whose trailer zlib checks.
    if (inflateInit2(&m_stream, 15 + 16) != Z_OK)
        return false;
    m_started = true;
    // What zlib has been given ends where the rest begins: next_in + avail_in
    // is always the first byte not yet given.
    m_stream.next_in = zlibInput(bytes);
    m_stream.avail_in = 0;
    m_end = bytes + size;
    return true;
}

int64_t GzipReader::unread() const
{
    return m_end - reinterpret_cast<const char*>(m_stream.next_in) - m_stream.avail_in;
}

bool GzipReader::refill()
{
    if (m_stream.avail_in > 0)
        return true;
    const int64_t part = std::min(unread(), kInputBytes);
    m_stream.avail_in = static_cast<uInt>(part);
    return part > 0;
}

bool GzipReader::nextMember()
{
    // The bytes are contiguous: a member's first two bytes may lie on both
    // sides of what zlib was last given.
    const int64_t left = static_cast<int64_t>(m_stream.avail_in) + unread();
    if (!magic(reinterpret_cast<const char*>(m_stream.next_in), left))
        return false;
    return inflateReset(&m_stream) == Z_OK;
}

int64_t GzipReader::inflateInto(char* out, int64_t n)
{
    int64_t got = 0;
    while (got < n && m_started && !m_ended && !m_damaged) {
        if (!refill()) {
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
