#include "tiffstrips.h"

#include <algorithm>

namespace {

constexpr int kCompression = 259;
constexpr int kStripOffsets = 273;
constexpr int kStripByteCounts = 279;
constexpr int kTileOffsets = 324;
constexpr int kTileByteCounts = 325;
constexpr uint64_t kJpegCompression = 7;

// A field's values as they lie in the file; none when its type holds no
// integer the offsets use, or when they lie outside the file.
struct Field {
    int width = 0;      // bytes a value
    int64_t count = 0;  // values inside the file
    int64_t at = 0;
};

class Tiff {
public:
    Tiff(const unsigned char* p, int64_t size) : m_p(p), m_size(size) {}

    // The header; false for a file that is no TIFF.
    bool begin(int64_t& ifd)
    {
        if (m_size < 8 || !((m_p[0] == 'I' && m_p[1] == 'I') || (m_p[0] == 'M' && m_p[1] == 'M')))
            return false;
        m_little = m_p[0] == 'I';
        const uint64_t version = number(2, 2);
        m_big = version == 43;
        if (version == 42) {
            ifd = static_cast<int64_t>(number(4, 4));
            return true;
        }
        if (!m_big || m_size < 16 || number(4, 2) != 8)
            return false;
        const uint64_t first = number(8, 8);
        ifd = first < static_cast<uint64_t>(m_size) ? static_cast<int64_t>(first) : m_size;
        return true;
    }

    bool big() const { return m_big; }
    int64_t size() const { return m_size; }

    // The width bytes at at, in the file's byte order; the caller keeps them inside the file.
    uint64_t number(int64_t at, int width) const
    {
        uint64_t value = 0;
        for (int k = 0; k < width; ++k) {
            const uint64_t byte = m_p[at + (m_little ? width - 1 - k : k)];
            value = (value << 8) | byte;
        }
        return value;
    }

    // The field of the directory entry at entry.
    Field field(int64_t entry) const
    {
        Field f;
        const uint64_t type = number(entry + 2, 2);
        f.width = type == 3 ? 2 : type == 4 ? 4 : (type == 16 || type == 18) ? 8 : 0;
        if (f.width == 0)
            return f;
        const int countWidth = m_big ? 8 : 4;
        const uint64_t count = number(entry + 4, countWidth);
        const int64_t inlineAt = entry + 4 + countWidth;
        const int inlineBytes = m_big ? 8 : 4;
        uint64_t at = static_cast<uint64_t>(inlineAt);
        if (count > static_cast<uint64_t>(inlineBytes / f.width))
            at = number(inlineAt, inlineBytes);
        if (at >= static_cast<uint64_t>(m_size))
            return f;
        f.at = static_cast<int64_t>(at);
        f.count = static_cast<int64_t>(std::min<uint64_t>(count, static_cast<uint64_t>((m_size - f.at) / f.width)));
        return f;
    }

    uint64_t value(const Field& f, int64_t index) const { return number(f.at + index * f.width, f.width); }

private:
    const unsigned char* m_p;
    int64_t m_size;
    bool m_little = true;
    bool m_big = false;
};

}  // namespace

void forEachTiffJpegStrip(const unsigned char* bytes, int64_t size, const std::function<bool(int64_t, int64_t)>& f)
{
    Tiff tiff(bytes, size);
    int64_t ifd = 0;
    if (!tiff.begin(ifd))
        return;
    const int countWidth = tiff.big() ? 8 : 2;
    const int entryBytes = tiff.big() ? 20 : 12;
    if (ifd > size - countWidth)
        return;
    const int64_t first = ifd + countWidth;
    const int64_t entries =
        static_cast<int64_t>(std::min<uint64_t>(tiff.number(ifd, countWidth), static_cast<uint64_t>((size - first) / entryBytes)));
    Field compression, stripOffsets, stripCounts, tileOffsets, tileCounts;
    for (int64_t k = 0; k < entries; ++k) {
        const int64_t entry = first + k * entryBytes;
        switch (tiff.number(entry, 2)) {
        case kCompression: compression = tiff.field(entry); break;
        case kStripOffsets: stripOffsets = tiff.field(entry); break;
        case kStripByteCounts: stripCounts = tiff.field(entry); break;
        case kTileOffsets: tileOffsets = tiff.field(entry); break;
        case kTileByteCounts: tileCounts = tiff.field(entry); break;
        default: break;
        }
    }
    if (compression.count < 1 || tiff.value(compression, 0) != kJpegCompression)
        return;
    for (const auto& [offsets, counts] : {std::pair(stripOffsets, stripCounts), std::pair(tileOffsets, tileCounts)}) {
        for (int64_t k = 0; k < offsets.count; ++k) {
            const uint64_t offset = tiff.value(offsets, k);
            if (offset >= static_cast<uint64_t>(size))
                continue;  // the library cannot read it
            const uint64_t rest = static_cast<uint64_t>(size) - offset;
            const uint64_t count = k < counts.count ? tiff.value(counts, k) : 0;
            const uint64_t length = count == 0 ? rest : std::min(count, rest);
            if (!f(static_cast<int64_t>(offset), static_cast<int64_t>(length)))
                return;
        }
    }
}
