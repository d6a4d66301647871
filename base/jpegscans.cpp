#include "jpegscans.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// A scan's own cost besides its blocks (its tables, the decoder's set-up for
// it), about half a microsecond: tens of thousands of scans of a tiny
// picture cost no more than they are charged.
constexpr int64_t kScanWork = 64;
// A block costs the Huffman decoder about as much for a DC scan as for an
// AC scan without data; one whose sixty-three AC coefficients are all refined
// costs four to five times that. The arithmetic decoder takes four times as
// long for each coefficient, and about four units for each byte of a scan's
// data whatever the blocks (ten times the Huffman decoder's time): a scan
// dense with coefficients costs its bytes.
constexpr int64_t kCoefficientsPerUnit = 16;
constexpr int64_t kArithmeticCoefficientsPerUnit = 4;
constexpr int64_t kArithmeticByteWork = 4;
constexpr int64_t kPassesAllowed = 32;
constexpr int64_t kBlockSide = 8;

struct Component {
    int id = 0;
    int64_t h = 1, v = 1;  // sampling factors
};

struct Frame {
    bool seen = false;
    bool progressive = false;
    bool arithmetic = false;
    int64_t width = 0, height = 0;
    int64_t maxH = 1, maxV = 1;
    std::vector<Component> components;
};

// Where a JPEG's scans lie, and which coefficients their first passes
// bring, for the judgement of a file without its end marker.
struct ScanMap {
    struct Scan {
        int64_t from = 0, to = 0;  // its marker, and the marker that ends its data
        bool refines = false;      // a later bit of coefficients a scan brought before
    };
    std::vector<Scan> scans;
    std::vector<uint64_t> brought;  // for each component, a bit for each coefficient
};

int64_t ceilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

int64_t widthInBlocks(const Frame& frame, const Component& c)
{
    return ceilDiv(frame.width * c.h, frame.maxH * kBlockSide);
}

int64_t heightInBlocks(const Frame& frame, const Component& c)
{
    return ceilDiv(frame.height * c.v, frame.maxV * kBlockSide);
}

// The decoder's coefficient buffer: 64 samples of 2 bytes a block, each
// component's blocks filled to its sampling factors.
int64_t coefficientBytes(const Frame& frame)
{
    int64_t bytes = 0;
    for (const Component& c : frame.components)
        bytes += ceilDiv(widthInBlocks(frame, c), c.h) * c.h * ceilDiv(heightInBlocks(frame, c), c.v) * c.v * 64 * 2;
    return bytes;
}

// The frame header after its length field; false where the decoder refuses it.
bool readFrame(const unsigned char* segment, int64_t length, unsigned char marker, Frame& frame)
{
    if (length < 6)
        return false;
    const int count = segment[5];
    if (length != 6 + 3 * count || count == 0)
        return false;
    frame.height = (segment[1] << 8) | segment[2];
    frame.width = (segment[3] << 8) | segment[4];
    if (frame.width == 0 || frame.height == 0)
        return false;
    frame.progressive = marker == 0xc2 || marker == 0xca;
    frame.arithmetic = marker == 0xc9 || marker == 0xca;
    for (int i = 0; i < count; ++i) {
        const unsigned char* spec = segment + 6 + 3 * i;
        // The decoder refuses a factor of 0 later; counted as 1 until then.
        Component c;
        c.id = spec[0];
        c.h = std::max(1, spec[1] >> 4);
        c.v = std::max(1, spec[1] & 15);
        frame.maxH = std::max(frame.maxH, c.h);
        frame.maxV = std::max(frame.maxV, c.v);
        frame.components.push_back(c);
    }
    frame.seen = true;
    return true;
}

// The coefficients from first to last (at most 63) as bits.
uint64_t band(int first, int last)
{
    const uint64_t upTo = last >= 63 ? ~uint64_t(0) : (uint64_t(1) << (last + 1)) - 1;
    return upTo & ~((uint64_t(1) << first) - 1);
}

// The blocks a scan visits, weighted by its band of coefficients; -1 where
// the decoder refuses its header. A scan of one component covers that
// component's blocks, one of several covers whole units of all of them.
// The scan is noted in map when there is one.
int64_t scanWork(const unsigned char* segment, int64_t length, const Frame& frame, ScanMap* map)
{
    if (length < 1)
        return -1;
    const int count = segment[0];
    if (count < 1 || count > 4 || length != 4 + 2 * count)
        return -1;
    std::vector<size_t> components;
    int64_t blocksPerUnit = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = std::find_if(frame.components.begin(), frame.components.end(),
                                    [&](const Component& k) { return k.id == segment[1 + 2 * i]; });
        const auto index = static_cast<size_t>(c - frame.components.begin());
        if (c == frame.components.end() || std::find(components.begin(), components.end(), index) != components.end())
            return -1;
        components.push_back(index);
        blocksPerUnit += c->h * c->v;
    }
    const Component& only = frame.components[components.front()];
    const int64_t blocks = count == 1 ? widthInBlocks(frame, only) * heightInBlocks(frame, only)
                                      : ceilDiv(frame.width, frame.maxH * kBlockSide)
                                            * ceilDiv(frame.height, frame.maxV * kBlockSide) * blocksPerUnit;
    const int start = frame.progressive ? std::min<int>(segment[1 + 2 * count], 63) : 0;
    const int end = frame.progressive ? std::clamp<int>(segment[2 + 2 * count], start, 63) : 63;
    if (map) {
        ScanMap::Scan scan;
        scan.refines = frame.progressive && (segment[3 + 2 * count] >> 4) != 0;
        map->scans.push_back(scan);
        for (const size_t c : components)
            map->brought[c] |= scan.refines ? 0 : band(start, end);
    }
    return blocks * (1 + (end - start + 1) / (frame.arithmetic ? kArithmeticCoefficientsPerUnit : kCoefficientsPerUnit));
}

// The index of the next marker's code at or after from: the byte after a
// run of 0xFF that is not 0 (a stuffed zero); -1 when the data ends first.
int64_t nextMarker(const unsigned char* p, int64_t size, int64_t from)
{
    int64_t i = from;
    for (;;) {
        const void* ff = i < size ? std::memchr(p + i, 0xff, static_cast<size_t>(size - i)) : nullptr;
        if (!ff)
            return -1;
        i = static_cast<const unsigned char*>(ff) - p;
        while (i < size && p[i] == 0xff)
            ++i;
        if (i == size)
            return -1;
        if (p[i] != 0)
            return i;
        ++i;
    }
}

bool isRestart(unsigned char marker)
{
    return marker >= 0xd0 && marker <= 0xd7;
}

// The walk jpegLayout makes, noting the scans in map when there is one.
JpegLayout walk(const unsigned char* p, int64_t size, int64_t limit, ScanMap* map)
{
    JpegLayout layout;
    // The decoder takes nothing before the start-of-image marker.
    if (size < 2 || p[0] != 0xff || p[1] != 0xd8)
        return layout;
    Frame frame;
    bool inScan = false;
    int64_t scanFrom = 0;
    const auto endScan = [&](int64_t end) {
        if (inScan && frame.arithmetic)
            layout.work += (end - scanFrom) * kArithmeticByteWork;
        if (inScan && map)
            map->scans.back().to = end;
        inScan = false;
    };
    int64_t i = 2;
    while (layout.work <= limit) {
        const int64_t at = nextMarker(p, size, i);
        if (at < 0) {
            endScan(size);
            break;
        }
        const unsigned char marker = p[at];
        i = at + 1;
        // Inside a scan, restart markers and the codes below the frame
        // headers' (which the decoder skips when it looks for a restart)
        // belong to the scan's data.
        if (inScan && (isRestart(marker) || marker < 0xc0))
            continue;
        endScan(at - 1);
        if (layout.work > limit)
            break;
        if (marker == 0xd9) {
            layout.ended = true;
            break;
        }
        if (isRestart(marker) || marker == 0x01)
            continue;  // markers without a length
        if (size - i < 2)
            break;
        const int64_t length = (p[i] << 8) | p[i + 1];
        const unsigned char* segment = p + i + 2;
        const int64_t available = std::min(length - 2, size - i - 2);
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9 || marker == 0xca) {
            if (frame.seen || available < length - 2 || !readFrame(segment, length - 2, marker, frame))
                break;
            layout.frameBuffer = coefficientBytes(frame);
            if (map)
                map->brought.assign(frame.components.size(), 0);
        } else if (marker == 0xda) {
            const bool first = layout.work == 0;
            const int64_t work = frame.seen && available == length - 2 ? scanWork(segment, length - 2, frame, map) : -1;
            if (work < 0)
                break;
            layout.work += work + kScanWork;
            // The decoder keeps the whole picture when the first scan does
            // not bring every component in full.
            if (first && (frame.progressive || segment[0] < static_cast<int>(frame.components.size())))
                layout.wholeBuffer = layout.frameBuffer;
            if (map)
                map->scans.back().from = at - 1;
            inScan = true;
            scanFrom = i + length;
        } else if (marker == 0xc4 || marker == 0xcc || marker == 0xdb || marker == 0xdd) {
            if (length < 2)
                break;  // tables the decoder refuses
        } else if (!((marker >= 0xe0 && marker <= 0xef) || marker == 0xfe || marker == 0xdc)) {
            break;  // a second start, the frame kinds and markers the decoder does not know
        }
        // Segments the decoder skips by their length; one too short for its
        // own length field skips nothing but that field.
        i += std::max<int64_t>(length, 2);
    }
    endScan(size);  // a scan past the limit
    return layout;
}

struct Errors {
    jpeg_error_mgr manager;  // first: the decoder hands its callbacks this member's address
    std::jmp_buf failed;
    bool cut = false;
};

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors*>(info->err)->failed, 1);
}

// The decoder warns once that it ran out of data inside a scan, and fills the
// rest with zeros; the end of the file outside a scan is another warning.
void warn(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<Errors*>(info->err)->cut = true;
}

// Runs the entropy decoder over every block of the JPEG, throwing the rows
// away; false when a scan's data ends before its last block, or the
// decoder refuses the file. The decoder holds the coefficients of the whole
// picture when it takes it in more than one scan, as it would to show it.
bool decodesWhole(const unsigned char* bytes, int64_t size)
{
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = fail;
    errors.manager.emit_message = warn;
    // Nothing the decoder does not own changes between here and a failure's jump.
    if (setjmp(errors.failed)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Every coefficient is decoded whatever the scale; at an eighth only the
    // first of each block is transformed, into one pixel.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height && !errors.cut)
        jpeg_read_scanlines(&info, row, 1);
    const bool complete = !errors.cut;
    jpeg_destroy_decompress(&info);
    return complete;
}

}  // namespace

JpegLayout jpegLayout(const unsigned char* bytes, int64_t size, int64_t limit)
{
    return walk(bytes, size, limit, nullptr);
}

int64_t jpegWorkLimit(int64_t pixels)
{
    return kPassesAllowed * ceilDiv(pixels, kBlockSide * kBlockSide);
}

bool jpegScansComplete(const unsigned char* bytes, int64_t size)
{
    // Only the last scan can be cut. The walk goes on to the end: no scan
    // adds more than a few thousand billion units, far below this.
    ScanMap map;
    walk(bytes, size, int64_t(1) << 62, &map);
    if (map.scans.empty())
        return decodesWhole(bytes, size);
    // A later bit of what every coefficient's first scan brought: what a cut
    // leaves out is precision, never part of the picture. A refinement needs
    // the scans before it to be decoded, so it is checked with them when a
    // first scan is missing.
    const bool allBrought =
        std::all_of(map.brought.begin(), map.brought.end(), [](uint64_t bits) { return bits == ~uint64_t(0); });
    if (map.scans.back().refines)
        return allBrought || decodesWhole(bytes, size);
    // Else the last scan decoded alone, after every segment outside the
    // scans before it: it owes them nothing but their tables.
    std::vector<unsigned char> alone;
    int64_t from = 0;
    for (size_t k = 0; k + 1 < map.scans.size(); ++k) {
        alone.insert(alone.end(), bytes + from, bytes + map.scans[k].from);
        from = map.scans[k].to;
    }
    alone.insert(alone.end(), bytes + from, bytes + size);
    return decodesWhole(alone.data(), static_cast<int64_t>(alone.size()));
}
