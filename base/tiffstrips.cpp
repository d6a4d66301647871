#include "tiffstrips.h"

#include "base/jpegscans.h"
#include "base/memorytiff.h"
#include "base/picturebudget.h"

#include <algorithm>
#include <cstring>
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

// What the library's decoder of each other compression costs, in the
// units of the JPEG work count and sixteenths of one. Measured with a
// throwaway program that timed Qt's reader (thread CPU, the best of three)
// over files the TIFF library wrote: strips of one row all of the same
// bytes, 8 to 8192 pixels wide, for a strip's set-up; pictures of 1024 x
// 1024 in strips of 64 rows, flat, noise, four values at random and a ramp,
// for the rest; Deflate, ZSTD and LZMA streams flushed every 1 to 1024
// bytes (a block's header costs the decoder far more than its bytes); and
// a photo of 4000 x 3000 as tiffcp writes it in each compression, in
// strips of 1 to 64 rows, opened beside the largest grey JPEG photo, whose
// count over its time turned nanoseconds into units (1.7 on that run).
// Each figure is about a half above the dearest measured; the decoders the
// library has no writer for were fed the bytes of an uncompressed picture.
// The work of a strip is its set-up, its bytes of data, the bytes it
// decodes to and, for lossy WebP, the pixels of the 16 x 16 blocks it
// decodes whole (a strip of one row decodes sixteen, which cost little
// unless its data pays for them). Strips that share their data are each
// decoded, so none of this follows from the size of the file.
struct CodecCost {
    uint16_t compression;
    int64_t strip;                 // the strip's own cost
    int64_t dataSixteenths;        // each byte of its data
    int64_t decodedSixteenths;     // each byte it decodes to
    int64_t blockPixelSixteenths;  // each pixel of the blocks it decodes,
    uint32_t blockSide;            // blockSide x blockSide pixels each
    bool predicts = false;         // the library undoes a Predictor after it
    // What the decoder holds while it decodes the largest strip: bytes for
    // each of its pixels, and for each byte it decodes to.
    int64_t heldPerPixel = 0, heldPerDecoded = 0;
};

constexpr CodecCost kCodecCosts[] = {
    {COMPRESSION_NONE, 150, 0, 8, 0, 1},
    {COMPRESSION_LZW, 150, 192, 64, 0, 1, true},
    {COMPRESSION_ADOBE_DEFLATE, 180, 544, 72, 0, 1, true},
    {COMPRESSION_DEFLATE, 180, 544, 72, 0, 1, true},
    {COMPRESSION_ZSTD, 225, 256, 32, 0, 1, true},
    {COMPRESSION_LZMA, 1500, 2304, 192, 0, 1, true},
    {COMPRESSION_PACKBITS, 150, 96, 84, 0, 1},
    // The decoder holds the whole of a lossless picture, however short its rows.
    {COMPRESSION_WEBP, 32000, 2080, 0, 128, 16, false, 4, 0},
    {COMPRESSION_LERC, 9000, 640, 96, 0, 1, false, 1, 1},
    {COMPRESSION_PIXARLOG, 750, 960, 408, 0, 1, false, 0, 2},
    {COMPRESSION_SGILOG, 750, 384, 0, 1152, 1},
    {COMPRESSION_SGILOG24, 750, 384, 0, 1152, 1},
    {COMPRESSION_CCITTRLE, 225, 192, 192, 0, 1},
    {COMPRESSION_CCITTRLEW, 225, 192, 192, 0, 1},
    {COMPRESSION_CCITTFAX3, 225, 960, 2160, 0, 1},
    {COMPRESSION_CCITTFAX4, 225, 960, 2160, 0, 1},
    {COMPRESSION_JBIG, 3000, 480, 4200, 0, 1, false, 0, 1},
    {COMPRESSION_NEXT, 150, 384, 432, 0, 1},
    {COMPRESSION_THUNDERSCAN, 150, 240, 240, 0, 1},
};
// Undoing a Predictor, for each byte decoded.
constexpr int64_t kPredictorSixteenths = 60;
// The RGBA reader's making of RGB from YCbCr samples and their upsampling
// (the JPEG decoder makes RGB itself), for each pixel.
constexpr int64_t kYCbCrPixelSixteenths = 168;

int64_t saturated(uint64_t n)
{
    return static_cast<int64_t>(std::min(n, kBeyondAll));
}

// A strip's bytes or pixels, cut where any count of them is far beyond all
// and a few thousand nanoseconds for each still is.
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
    uint16_t predictor = PREDICTOR_NONE;
};

Layout layoutOf(TIFF* tiff)
{
    Layout layout;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric);
    TIFFGetField(tiff, TIFFTAG_PREDICTOR, &layout.predictor);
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

const CodecCost* codecCost(uint16_t compression)
{
    for (const CodecCost& codec : kCodecCosts) {
        if (codec.compression == compression)
            return &codec;
    }
    return nullptr;
}

// Any other compression: each strip or tile decoded by the library as the
// codec's measured costs weigh it. One the library decodes but whose cost
// was never measured is beyond all; one it does not decode costs nothing.
// A lossless WebP strip decodes its own pixels only.
bool decodesBlocks(const CodecCost& codec, const unsigned char* data, int64_t count)
{
    return codec.blockSide > 1
           && !(codec.compression == COMPRESSION_WEBP && count >= 16 && std::memcmp(data + 12, "VP8L", 4) == 0);
}

void countCodedStrips(TIFF* tiff, const Layout& layout, const unsigned char* bytes, int64_t size, bool rgba,
                      TiffCost& cost)
{
    const CodecCost* codec = codecCost(layout.compression);
    if (!codec) {
        if (TIFFIsCODECConfigured(layout.compression))
            cost.work = saturated(kBeyondAll);
        return;
    }
    const int64_t decodedSixteenths =
        codec->decodedSixteenths + (codec->predicts && layout.predictor != PREDICTOR_NONE ? kPredictorSixteenths : 0);
    const bool ycbcr = rgba && layout.photometric == PHOTOMETRIC_YCBCR;
    const auto blocks = [](uint32_t n, uint32_t side) { return (uint64_t(n) + side - 1) / side * side; };
    const auto oneSize = static_cast<uint64_t>(layout.tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff));
    int64_t held = 0;
    for (uint32_t k = 0; k < layout.strips && cost.work <= cost.allowed; ++k) {
        cost.work += codec->strip;
        const int64_t count = stripData(tiff, k, size, oneSize);
        if (count < 0)
            continue;
        const uint32_t rows = decodedRows(layout, k);
        const int64_t decoded = beyondStrip(layout.tiled ? oneSize : TIFFVStripSize64(tiff, rows));
        const int64_t pixels = beyondStrip(uint64_t(rows) * layout.stripWidth);
        const uint32_t side = decodesBlocks(*codec, bytes + TIFFGetStrileOffset(tiff, k), count) ? codec->blockSide : 1;
        const int64_t blockPixels = beyondStrip(blocks(rows, side) * blocks(layout.stripWidth, side));
        cost.work += count * codec->dataSixteenths / 16 + decoded * decodedSixteenths / 16
                     + blockPixels * codec->blockPixelSixteenths / 16 + stripPixelWork(layout, k, rgba)
                     + (ycbcr ? pixels * kYCbCrPixelSixteenths / 16 : 0);
        held = std::max(held, pixels * codec->heldPerPixel + decoded * codec->heldPerDecoded);
    }
    cost.held += held;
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
    cost.held = kHeldPerStrip * layout.strips + decodeBuffers(tiff.get(), layout, rgba);
    cost.allowed = limit + pixelWork(uint64_t(layout.width) * layout.height, rgba);
    if (layout.compression == COMPRESSION_JPEG)
        countJpegStrips(tiff.get(), layout, bytes, size, rgba, cost);
    else if (layout.compression == COMPRESSION_OJPEG)
        countOldJpeg(tiff.get(), layout, size, rgba, cost);
    else
        countCodedStrips(tiff.get(), layout, bytes, size, rgba, cost);
    return cost;
}
