#include "jpegscans.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The weights, in nanoseconds of the time opening a picture takes
// (libjpeg-turbo's decoding, Debian's, which Qt's reader uses, and the
// program's own) on an 8-core x86-64 machine while others kept it busy,
// measured with bench_jpeg_cost on pictures of the largest size made to
// cost the most for their bytes: coefficients all at the largest value the
// coding takes, arithmetic-coded data whose decisions are all certain (a
// whole scan in a few hundred bytes), data cut off so that the decoder
// fills in the rest, a restart after every block. At that size the
// decoder's memory, not its arithmetic, sets most of the figures.
//
// Any block of any scan: about 25 to 65 ns, its pass over the block's
// coefficients held in memory, whatever the scan brings.
constexpr int64_t kBlockVisit = 40;
// Huffman-coded: a DC coefficient 8 more in a first scan, 1 in a
// refinement; each AC coefficient of the band about 7 in a first scan (also
// when the data is cut and filled in, so it is charged whether or not the
// data holds it), 2 in a refinement; each byte of data about 7 (a block of
// 318 bytes takes 3 microseconds, the largest picture's of 38 bytes 0.7),
// 40 in a progressive picture's scans (a grey photo of 12728 x 12728 and
// 33 bytes a block, taken in the usual ten scans, takes 2.5 microseconds a
// block where its baseline twin takes 0.7).
constexpr int64_t kHuffmanDc = 8;
constexpr int64_t kHuffmanDcRefine = 1;
constexpr int64_t kHuffmanAcFirst = 7;
constexpr int64_t kHuffmanAcRefine = 2;
constexpr int64_t kHuffmanByte = 7;
constexpr int64_t kHuffmanProgressiveByte = 40;
// Arithmetic-coded (decoded by the program, which counts the values as it
// goes): a block about 150 more. A DC coefficient of a first scan takes
// from nothing more (no difference) to 120 more (the largest, its thirty
// decisions all certain), 3 in a refinement; an AC coefficient of a first
// scan about 1 when it is zero, and when it is not, 27 for a value of 1 up
// to 120 for the largest. The decisions a value takes follow its size:
// jpegDecisionWork, 20 and 7 a bit of it for an AC coefficient, 8 a bit for
// the difference of a DC one. A refinement about 3 an AC coefficient,
// whatever its data. Each byte of data 20 more: the decisions of a photo's
// data are seldom certain, and take about 200 ns a byte in all, of which
// the values and blocks count for most.
constexpr int64_t kArithmeticBlock = 150;
constexpr int64_t kArithmeticDcRefine = 3;
constexpr int64_t kArithmeticAcFirst = 1;
constexpr int64_t kArithmeticAcRefine = 3;
constexpr int64_t kArithmeticByte = 20;
// A restart costs either decoder about 300 ns at that size (its tables
// reset, its marker read), a scan's set-up about half a microsecond.
constexpr int64_t kRestartWork = 300;
constexpr int64_t kScanWork = 500;
// Turning the coefficients into pixels, once for the picture: about 300 ns
// a block of each component (its transform, the picture's memory), 1800
// when the decoder smooths the blocks of a progressive picture whose first
// AC coefficients lack precision; for each 8 x 8 pixels about 200 more to
// make RGB of three components, 2000 of four (CMYK, converted pixel by
// pixel).
constexpr int64_t kOutputBlock = 300;
constexpr int64_t kSmoothedBlock = 1800;
constexpr int64_t kColourPixels = 200;
constexpr int64_t kCmykPixels = 2000;
// The AC coefficients whose precision decides the smoothing (libjpeg-turbo
// looks at the first nine).
constexpr int kSmoothingCoefficients = 10;
// A photo at the highest quality takes up to about 6 bits a pixel.
constexpr int64_t kPhotoBytesPerBlock = 48;
constexpr int64_t kBlockSide = 8;
// The largest magnitude the decoder writes: its category stops at 2^14,
// which with every bit below it set is 2^15 - 1, and the value is one more.
constexpr int kLargestValue = 32768;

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
    std::vector<uint64_t> brought;  // for each component, a bit for each coefficient a first scan brought
    std::vector<std::vector<int>> precision;  // for each component, the point transform of the
                                              // last scan of each of its first coefficients, -1 before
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

// Turning the picture's coefficients into pixels. The decoder smooths a
// progressive picture whose every component has its DC coefficients and
// some of whose first AC coefficients lack precision.
int64_t outputWork(const Frame& frame)
{
    int64_t blocks = 0;
    for (const Component& c : frame.components)
        blocks += widthInBlocks(frame, c) * heightInBlocks(frame, c);
    const auto dcKnown = [](const std::vector<int>& bits) { return bits[0] >= 0; };
    const auto imprecise = [](const std::vector<int>& bits) {
        return std::any_of(bits.begin() + 1, bits.end(), [](int al) { return al != 0; });
    };
    const bool smoothed = frame.progressive && std::all_of(frame.precision.begin(), frame.precision.end(), dcKnown)
                          && std::any_of(frame.precision.begin(), frame.precision.end(), imprecise);
    const int64_t pixelBlocks = ceilDiv(frame.width, kBlockSide) * ceilDiv(frame.height, kBlockSide);
    const size_t count = frame.components.size();
    return blocks * (smoothed ? kSmoothedBlock : kOutputBlock)
           + pixelBlocks * (count == 4 ? kCmykPixels : count == 3 ? kColourPixels : 0);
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
    frame.brought.assign(frame.components.size(), 0);
    frame.precision.assign(frame.components.size(), std::vector<int>(kSmoothingCoefficients, -1));
    frame.seen = true;
    return true;
}

// The coefficients from first to last (at most 63) as bits.
uint64_t band(int first, int last)
{
    const uint64_t upTo = last >= 63 ? ~uint64_t(0) : (uint64_t(1) << (last + 1)) - 1;
    return upTo & ~((uint64_t(1) << first) - 1);
}

struct ScanWork {
    int64_t marked = 0;  // whatever the data holds
    int64_t dearest = 0;  // besides, arithmetic-coded AC coefficients at their largest
};

// What one block of a scan costs: a first scan (or a sequential one) and
// a refinement of its DC coefficient and of from..to of its AC ones.
ScanWork blockWork(const Frame& frame, bool dc, int from, int to, bool refines)
{
    const int64_t ac = std::max(0, to - std::max(from, 1) + 1);
    ScanWork work;
    if (frame.arithmetic) {
        work.marked = kBlockVisit + kArithmeticBlock + (dc && refines ? kArithmeticDcRefine : 0)
                      + ac * (refines ? kArithmeticAcRefine : kArithmeticAcFirst);
        if (!refines)
            work.dearest = (dc ? jpegDecisionWork(kLargestValue, true) : 0)
                           + ac * jpegDecisionWork(kLargestValue, false);
    } else {
        work.marked = kBlockVisit + (dc ? (refines ? kHuffmanDcRefine : kHuffmanDc) : 0)
                      + ac * (refines ? kHuffmanAcRefine : kHuffmanAcFirst);
    }
    return work;
}

// The work of a scan's blocks and restarts; marked < 0 where the decoder
// refuses its header. A scan of one component covers that component's
// blocks, one of several covers whole units of all of them.
ScanWork scanWork(const unsigned char* segment, int64_t length, Frame& frame, int64_t restartInterval, bool& refines)
{
    ScanWork refused;
    refused.marked = -1;
    if (length < 1)
        return refused;
    const int count = segment[0];
    if (count < 1 || count > 4 || length != 4 + 2 * count)
        return refused;
    std::vector<size_t> components;
    int64_t blocksPerUnit = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = std::find_if(frame.components.begin(), frame.components.end(),
                                    [&](const Component& k) { return k.id == segment[1 + 2 * i]; });
        const auto index = static_cast<size_t>(c - frame.components.begin());
        if (c == frame.components.end() || std::find(components.begin(), components.end(), index) != components.end())
            return refused;
        components.push_back(index);
        blocksPerUnit += c->h * c->v;
    }
    const int ss = segment[1 + 2 * count], se = segment[2 + 2 * count];
    const int ah = segment[3 + 2 * count] >> 4, al = segment[3 + 2 * count] & 15;
    // A sequential scan codes every coefficient whatever its header says; a
    // progressive one the decoder checks.
    int from = 0, to = 63;
    refines = false;
    if (frame.progressive) {
        if ((ss == 0 && se != 0) || se < ss || se > 63 || (ss > 0 && count != 1) || (ah != 0 && al != ah - 1)
            || al > 13)
            return refused;
        from = ss;
        to = se;
        refines = ah != 0;
    }
    for (const size_t c : components) {
        frame.brought[c] |= refines ? 0 : band(from, to);
        for (int k = from; k <= std::min(to, kSmoothingCoefficients - 1); ++k)
            frame.precision[c][static_cast<size_t>(k)] = al;
    }
    const Component& only = frame.components[components.front()];
    const int64_t units = count == 1 ? widthInBlocks(frame, only) * heightInBlocks(frame, only)
                                     : ceilDiv(frame.width, frame.maxH * kBlockSide)
                                           * ceilDiv(frame.height, frame.maxV * kBlockSide);
    const int64_t blocks = count == 1 ? units : units * blocksPerUnit;
    const ScanWork each = blockWork(frame, from == 0, from, to, refines);
    ScanWork work;
    work.marked = blocks * each.marked + (restartInterval > 0 ? units / restartInterval * kRestartWork : 0);
    work.dearest = blocks * each.dearest;
    return work;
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

}  // namespace

JpegLayout jpegLayout(const unsigned char* p, int64_t size, int64_t limit)
{
    JpegLayout layout;
    // The decoder takes nothing before the start-of-image marker.
    if (size < 2 || p[0] != 0xff || p[1] != 0xd8)
        return layout;
    Frame frame;
    int64_t restartInterval = 0;
    bool inScan = false;
    int64_t scanFrom = 0;
    // Both counts stop growing once past the limit: the sums stay far from
    // overflowing whatever the number of scans.
    const auto add = [&](int64_t marked, int64_t dearest) {
        if (layout.work <= limit)
            layout.work += marked + dearest;
        if (layout.markedWork <= limit)
            layout.markedWork += marked;
    };
    const auto endScan = [&](int64_t end) {
        if (inScan)
            add((end - scanFrom)
                    * (frame.arithmetic ? kArithmeticByte : frame.progressive ? kHuffmanProgressiveByte : kHuffmanByte),
                0);
        inScan = false;
    };
    int64_t i = 2;
    while (layout.markedWork <= limit) {
        const int64_t at = nextMarker(p, size, i);
        if (at < 0)
            break;
        const unsigned char marker = p[at];
        i = at + 1;
        // Inside a scan, restart markers and the codes below the frame
        // headers' (which the decoder skips when it looks for a restart)
        // belong to the scan's data.
        if (inScan && (isRestart(marker) || marker < 0xc0))
            continue;
        endScan(at - 1);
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
            layout.arithmetic = frame.arithmetic;
        } else if (marker == 0xda) {
            bool refines = false;
            const ScanWork work = frame.seen && available == length - 2
                                      ? scanWork(segment, length - 2, frame, restartInterval, refines)
                                      : ScanWork{-1, 0};
            if (work.marked < 0)
                break;
            add(work.marked + kScanWork, work.dearest);
            // The decoder keeps the whole picture when the first scan does
            // not bring every component in full.
            if (layout.scans == 0 && (frame.progressive || segment[0] < static_cast<int>(frame.components.size())))
                layout.wholeBuffer = layout.frameBuffer;
            ++layout.scans;
            layout.lastRefinesAll = refines && std::all_of(frame.brought.begin(), frame.brought.end(),
                                                           [](uint64_t bits) { return bits == ~uint64_t(0); });
            inScan = true;
            scanFrom = i + length;
        } else if (marker == 0xdd) {
            if (length != 4 || available < 2)
                break;  // a restart interval the decoder refuses
            restartInterval = (segment[0] << 8) | segment[1];
        } else if (marker == 0xc4 || marker == 0xcc || marker == 0xdb) {
            if (length < 2)
                break;  // tables the decoder refuses
        } else if (!((marker >= 0xe0 && marker <= 0xef) || marker == 0xfe || marker == 0xdc)) {
            break;  // a second start, the frame kinds and markers the decoder does not know
        }
        // Segments the decoder skips by their length; one too short for its
        // own length field skips nothing but that field.
        i += std::max<int64_t>(length, 2);
    }
    endScan(size);  // a scan the data ends in, or one past the limit
    // The pixels are made once, from whatever the scans brought.
    if (layout.scans > 0)
        add(outputWork(frame), 0);
    return layout;
}

int64_t jpegWorkLimit(int64_t pixels)
{
    Frame grey;
    const int64_t blocks = ceilDiv(pixels, kBlockSide * kBlockSide);
    return blocks * (blockWork(grey, true, 0, 63, false).marked + kPhotoBytesPerBlock * kHuffmanByte + kOutputBlock)
           + kScanWork;
}

int64_t jpegHuffmanDataWork(int64_t bytes)
{
    return bytes * kHuffmanByte;
}

