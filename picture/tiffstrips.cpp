#include "tiffstrips.h"

#include "picture/jpegscans.h"
#include "picture/memorytiff.h"
#include "picture/picturebudget.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The work is counted in nanoseconds of the time opening the picture takes,
// as jpegLayout counts a strip's scans (measured: bench/tiff_open.cpp).
// A strip's own cost besides its scans: the library's reading of it and the
// decoder's set-up for it.
constexpr int64_t kStripWork = 1500;
// The library's reading of each byte of a strip's data, in sixteenths of a
// nanosecond.
constexpr int64_t kByteSixteenths = 16;
// Making a pixel from the decoded picture (the RGBA reader's packing of it,
// Qt's conversion into the picture), in sixteenths of a nanosecond.
constexpr int64_t kPixelSixteenths = 32;
constexpr int64_t kRgbaPixelSixteenths = 128;
// The library holds each strip's offset and byte count as 64-bit numbers.
constexpr int64_t kHeldPerStrip = 16;
constexpr int64_t kJpegSide = 65535;
// Far beyond any budget or limit, and far from overflowing what is added to it.
constexpr uint64_t kBeyondAll = uint64_t(1) << 56;

// What the library's decoder of a compression holds while it decodes the
// largest strip or tile, besides the buffers it decodes into: bytes for
// each of its pixels, and for each byte it decodes to (measured:
// bench/tiff_open.cpp). The others hold little besides their buffers.
struct CodecMemory {
    uint16_t compression;
    int64_t perPixel, perDecoded;
};

constexpr CodecMemory kCodecMemory[] = {
    // The decoder holds the whole of a lossless picture, however short its rows.
    {COMPRESSION_WEBP, 4, 0},
    {COMPRESSION_LERC, 1, 1},
    {COMPRESSION_PIXARLOG, 0, 2},
};

int64_t saturated(uint64_t n)
{
    return static_cast<int64_t>(std::min(n, kBeyondAll));
}

// A strip's bytes or pixels, cut where any count of them is far beyond all
// and a few bytes held for each still is.
int64_t beyondStrip(uint64_t n)
{
    return static_cast<int64_t>(std::min<uint64_t>(n, uint64_t(1) << 40));
}

// The work of reading bytes bytes of a strip's data.
int64_t byteWork(int64_t bytes)
{
    return bytes * kByteSixteenths / 16;
}

// The work of making pixels pixels.
int64_t pixelWork(uint64_t pixels, bool rgba)
{
    return saturated(pixels) * (rgba ? kRgbaPixelSixteenths : kPixelSixteenths) / 16;
}

struct Layout {
    bool tiled = false;
    uint32_t width = 0, height = 0;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t photometric = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t samples = 1;
    uint32_t strips = 0;
    uint32_t stripWidth = 0, stripRows = 0;  // pixels of one strip or tile
};

Layout layoutOf(TIFF* tiff)
{
    Layout layout;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    layout.tiled = TIFFIsTiled(tiff);
    layout.strips = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (layout.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.stripWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.stripRows);
    } else {
        uint32_t rows = layout.height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        layout.stripWidth = layout.width;
        layout.stripRows = std::min(rows, layout.height);
    }
    return layout;
}

bool separatePlanes(const Layout& layout)
{
    return layout.planar == PLANARCONFIG_SEPARATE && layout.samples > 1;
}

// The rows strip k decodes: a tile's all, a strip's within the picture.
uint32_t decodedRows(const Layout& layout, uint32_t k)
{
    if (layout.tiled || layout.stripRows == 0)
        return layout.stripRows;
    const uint32_t perPlane = (layout.height - 1) / layout.stripRows + 1;
    return static_cast<uint32_t>(
        std::clamp<int64_t>(int64_t(layout.height) - int64_t(k % perPlane) * layout.stripRows, 0, layout.stripRows));
}

// The work of making the pixels of strip k: a plane's share of them when
// the planes lie apart.
int64_t stripPixelWork(const Layout& layout, uint32_t k, bool rgba)
{
    const int64_t work = pixelWork(uint64_t(decodedRows(layout, k)) * layout.stripWidth, rgba);
    return separatePlanes(layout) ? work / layout.samples : work;
}

// The bytes of strip k's data the library reads: its byte count, cut as
// the library cuts one far beyond what the strip decodes to; -1 when the
// library does not decode it.
int64_t stripData(TIFF* tiff, uint32_t k, int64_t size, uint64_t stripSize)
{
    int failed = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, k, &failed);
    uint64_t count = TIFFGetStrileByteCountWithErr(tiff, k, &failed);
    if (count > (1u << 20) && stripSize != 0 && (count - 4096) / 10 > stripSize)
        count = stripSize * 10 + 4096;
    if (failed || count == 0 || count > static_cast<uint64_t>(size) || offset > static_cast<uint64_t>(size) - count)
        return -1;
    return static_cast<int64_t>(count);
}

// The buffers the reader decodes into besides the picture: the RGBA reader
// one strip or tile (of three or four planes when they lie apart), the
// image reader one tile.
int64_t decodeBuffers(TIFF* tiff, const Layout& layout, bool rgba)
{
    // The RGBA reader has the JPEG decoder turn YCbCr into RGB, whole samples.
    if (rgba && layout.compression == COMPRESSION_JPEG && layout.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const bool tiled = TIFFIsTiled(tiff);
    const int64_t one = saturated(tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff));
    if (rgba)
        return one * (separatePlanes(layout) ? (layout.samples > 3 ? 4 : 3) : 1);
    return tiled ? one : 0;
}

// One sequential scan of samples over a strip, as jpegLayout weighs it.
int64_t sequentialScan(const Layout& layout)
{
    const int samples = std::clamp<int>(separatePlanes(layout) ? 1 : layout.samples, 1, 4);
    const auto width = static_cast<unsigned>(std::clamp<uint32_t>(layout.stripWidth, 1, kJpegSide));
    const auto rows = static_cast<unsigned>(std::clamp<uint32_t>(layout.stripRows, 1, kJpegSide));
    std::vector<unsigned char> jpeg = {0xff, 0xd8, 0xff, 0xc0, 0, static_cast<unsigned char>(8 + 3 * samples), 8,
                                       static_cast<unsigned char>(rows >> 8), static_cast<unsigned char>(rows),
                                       static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width),
                                       static_cast<unsigned char>(samples)};
    for (int c = 0; c < samples; ++c)
        jpeg.insert(jpeg.end(), {static_cast<unsigned char>(c + 1), 0x11, 0});
    jpeg.insert(jpeg.end(), {0xff, 0xda, 0, static_cast<unsigned char>(6 + 2 * samples),
                             static_cast<unsigned char>(samples)});
    for (int c = 0; c < samples; ++c)
        jpeg.insert(jpeg.end(), {static_cast<unsigned char>(c + 1), 0});
    jpeg.insert(jpeg.end(), {0, 63, 0, 0xff, 0xd9});
    return jpegLayout(jpeg.data(), static_cast<int64_t>(jpeg.size()), std::numeric_limits<int64_t>::max()).work;
}

// New-style JPEG: each strip or tile a JPEG of its own, read as the library
// reads it (TIFFFillStrip) or not at all; the tables the directory holds
// for all of them are read once, before the first.
void countJpegStrips(TIFF* tiff, const Layout& layout, const unsigned char* bytes, int64_t size, bool rgba,
                     TiffCost& cost)
{
    uint32_t tablesLength = 0;
    void* tables = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &tablesLength, &tables))
        cost.work += byteWork(tablesLength);
    const auto stripSize = static_cast<uint64_t>(layout.tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff));
    int64_t coefficients = 0;
    for (uint32_t k = 0; k < layout.strips && cost.work <= cost.allowed; ++k) {
        cost.work += kStripWork;
        const int64_t count = stripData(tiff, k, size, stripSize);
        if (count < 0)
            continue;
        cost.work += byteWork(count) + stripPixelWork(layout, k, rgba);
        if (cost.work > cost.allowed)
            break;
        const JpegLayout jpeg = jpegLayout(bytes + TIFFGetStrileOffset(tiff, k), count, cost.allowed - cost.work);
        cost.work += jpeg.work;
        coefficients = std::max(coefficients, jpeg.wholeBuffer);
    }
    // One strip's coefficients at a time: the decoder lets them go before the next.
    cost.held += coefficients;
}

// Old-style JPEG: one sequential scan through the strips (or tiles) in
// turn, the data of each as far as the file goes (to its end without a
// byte count), after the stream the directory may point at.
void countOldJpeg(TIFF* tiff, const Layout& layout, int64_t size, bool rgba, TiffCost& cost)
{
    const auto rest = [&](uint64_t offset, uint64_t count) -> int64_t {
        if (offset == 0 || offset >= static_cast<uint64_t>(size))
            return 0;
        const uint64_t left = static_cast<uint64_t>(size) - offset;
        return static_cast<int64_t>(count == 0 ? left : std::min(count, left));
    };
    uint64_t stream = 0, streamLength = 0;
    TIFFGetField(tiff, TIFFTAG_JPEGIFOFFSET, &stream);
    TIFFGetField(tiff, TIFFTAG_JPEGIFBYTECOUNT, &streamLength);
    // Every byte of the stream and of the strips is Huffman-coded data but
    // for the few of the stream's tables.
    const auto dataWork = [&](int64_t bytes) { return byteWork(bytes) + jpegHuffmanDataWork(bytes); };
    cost.work += dataWork(rest(stream, streamLength));
    const int64_t scan = sequentialScan(layout);
    // The RGBA reader reads the planes of a strip in turn: each starts the
    // decoder again at the plane's start and decodes up to the strip.
    const bool restarts = rgba && separatePlanes(layout);
    const uint32_t perPlane = separatePlanes(layout) ? std::max<uint32_t>(1, layout.strips / layout.samples) : layout.strips;
    int64_t sincePlaneStart = 0;
    for (uint32_t k = 0; k < layout.strips && cost.work <= cost.allowed; ++k) {
        if (k % perPlane == 0)
            sincePlaneStart = 0;
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, k, &failed);
        const uint64_t count = TIFFGetStrileByteCountWithErr(tiff, k, &failed);
        const int64_t strip =
            kStripWork + scan + stripPixelWork(layout, k, rgba) + (failed ? 0 : dataWork(rest(offset, count)));
        sincePlaneStart = std::min(sincePlaneStart + strip, cost.allowed + 1);
        cost.work += restarts ? sincePlaneStart : strip;
    }
}

// Any other compression: what its decoder holds for the largest strip or
// tile it decodes (a strip of full rows: none holds more).
int64_t codecHeld(TIFF* tiff, const Layout& layout, int64_t size)
{
    const auto codec = std::find_if(std::begin(kCodecMemory), std::end(kCodecMemory),
                                    [&](const CodecMemory& c) { return c.compression == layout.compression; });
    if (codec == std::end(kCodecMemory))
        return 0;
    const auto oneSize = static_cast<uint64_t>(layout.tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff));
    int64_t held = 0;
    for (uint32_t k = 0; k < layout.strips; ++k) {
        if (stripData(tiff, k, size, oneSize) < 0)
            continue;
        const uint32_t rows = decodedRows(layout, k);
        const int64_t decoded = beyondStrip(layout.tiled ? oneSize : TIFFVStripSize64(tiff, rows));
        const int64_t pixels = beyondStrip(uint64_t(rows) * layout.stripWidth);
        held = std::max(held, pixels * codec->perPixel + decoded * codec->perDecoded);
        if (rows == layout.stripRows)
            break;
    }
    return held;
}

}  // namespace

TiffCost tiffCost(const unsigned char* bytes, int64_t size, int64_t limit, bool rgba)
{
    TiffCost cost;
    const MemoryTiff tiff(bytes, size, pictureMemoryBudget());
    if (!tiff.get())
        return cost;
    cost.readable = true;
    const Layout layout = layoutOf(tiff.get());
    // The reader refuses it whatever else it holds.
    cost.jbig = layout.compression == COMPRESSION_JBIG;
    if (cost.jbig)
        return cost;
    cost.held = kHeldPerStrip * layout.strips + decodeBuffers(tiff.get(), layout, rgba);
    cost.allowed = limit + pixelWork(uint64_t(layout.width) * layout.height, rgba);
    if (layout.compression == COMPRESSION_JPEG)
        countJpegStrips(tiff.get(), layout, bytes, size, rgba, cost);
    else if (layout.compression == COMPRESSION_OJPEG)
        countOldJpeg(tiff.get(), layout, size, rgba, cost);
    else
        cost.held += codecHeld(tiff.get(), layout, size);
    return cost;
}
