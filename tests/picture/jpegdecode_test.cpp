// The program's own JPEG decode makes the pixels libjpeg makes of every
// kind of JPEG, counts each value an arithmetic-coded scan writes, and
// tells a cut scan, arithmetic-coded or Huffman-coded, as cut. The inputs
// are written by libjpeg's compressor, and decoded again by plain libjpeg
// (jpeg_read_scanlines) as the reference.
#include "picture/jpegdecode.h"
#include "picture/jpegscans.h"
#include "tests/support/costlyjpegs.h"

#include <jerror.h>  // after jpeglib.h, which costlyjpegs.h includes

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using costly::Bytes;

constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max() / 2;

// The pixels as the program's decode lays them out: grey a byte each,
// colour as 32-bit RGB, CMYK as stored.
struct Pixels {
    bool decoded = false;
    bool badData = false;  // libjpeg warned of a bad arithmetic code
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
};

J_COLOR_SPACE outputSpace(int components)
{
    return components == 1 ? JCS_GRAYSCALE
           : components == 3 ? (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB)
                             : JCS_CMYK;
}

// Plain libjpeg's decoding into p; false when it fails.
bool libjpegDecodes(const Bytes& jpeg, Pixels& p)
{
    struct Failing {
        jpeg_error_mgr manager;
        std::jmp_buf failed;
        Pixels* pixels;
    } errors;
    errors.pixels = &p;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<Failing*>(common->err)->failed, 1);
    };
    errors.manager.emit_message = [](j_common_ptr common, int level) {
        if (level < 0 && common->err->msg_code == JWRN_ARITH_BAD_CODE)
            reinterpret_cast<Failing*>(common->err)->pixels->badData = true;
    };
    if (setjmp(errors.failed)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = outputSpace(info.num_components);
    jpeg_start_decompress(&info);
    p.width = static_cast<int>(info.output_width);
    p.height = static_cast<int>(info.output_height);
    const size_t stride = static_cast<size_t>(p.width) * static_cast<size_t>(info.output_components);
    p.bytes.resize(stride * static_cast<size_t>(p.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = p.bytes.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Pixels libjpegPixels(const Bytes& jpeg)
{
    Pixels p;
    p.decoded = libjpegDecodes(jpeg, p);
    return p;
}

// The program's decoding, and how it ended.
Pixels ownPixels(const Bytes& jpeg, JpegDecodeEnd* end = nullptr, int64_t* work = nullptr)
{
    const int64_t size = static_cast<int64_t>(jpeg.size());
    const JpegLayout layout = jpegLayout(jpeg.data(), size, kNoLimit);
    Pixels p;
    size_t stride = 0;
    JpegPictureSink sink;
    sink.start = [&](int width, int height, JpegPixels pixels) {
        p.width = width;
        p.height = height;
        stride = static_cast<size_t>(width) * (pixels == JpegPixels::Grey ? 1 : 4);
        p.bytes.resize(stride * static_cast<size_t>(height));
        return true;
    };
    sink.row = [&](int y) { return p.bytes.data() + stride * static_cast<size_t>(y); };
    const JpegDecodeEnd e = jpegDecode(jpeg.data(), size, layout, kNoLimit, sink, work);
    if (end)
        *end = e;
    p.decoded = e == JpegDecodeEnd::Decoded;
    return p;
}

struct Scan {
    int component;  // -1: all of them
    int ss, se, ah, al;
};

// What the compressor is given.
struct Writing {
    int components = 1;  // grey, colour (RGB, stored as YCbCr) or CMYK
    bool arithmetic = false;
    bool progressive = false;      // the usual progression
    std::vector<Scan> scans;       // else this script, when given
    unsigned restartInterval = 0;  // in units
    bool flat = false;             // every pixel alike: no AC coefficient but 0
    int width = 67, height = 45;
};

// A textured picture, by default of 67 x 45 pixels (units cut at the edges), through
// libjpeg's compressor.
Bytes written(const Writing& w)
{
        costly::Writer writer(1, w.components);
    jpeg_compress_struct& info = writer.info;
    info.image_width = w.width;
    info.image_height = w.height;
    info.in_color_space = w.components == 1 ? JCS_GRAYSCALE : w.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.arith_code = w.arithmetic;
    info.restart_interval = w.restartInterval;
    if (w.progressive)
        jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> script;
    for (const Scan& s : w.scans) {
        jpeg_scan_info k{};
        k.comps_in_scan = s.component < 0 ? w.components : 1;
        for (int c = 0; c < k.comps_in_scan; ++c)
            k.component_index[c] = s.component < 0 ? c : s.component;
        k.Ss = s.ss;
        k.Se = s.se;
        k.Ah = s.ah;
        k.Al = s.al;
        script.push_back(k);
    }
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::mt19937 noise(5);
    std::vector<unsigned char> row(static_cast<size_t>(w.width * w.components));
    while (info.next_scanline < info.image_height) {
        const double y = info.next_scanline;
        for (int x = 0; x < w.width; ++x)
            for (int c = 0; c < w.components; ++c)
                row[static_cast<size_t>(x * w.components + c)] = static_cast<unsigned char>(
                    w.flat ? 128
                           : std::lround(127 + 80 * std::sin(x * 0.21 + c) * std::cos(y * 0.17)
                                         + static_cast<int>(noise() % 31) - 15));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    return writer.finish();
}

// Every coefficient at its value (costly::written): AC ones at -32768.
Bytes lowest(costly::Scan scan)
{
    costly::Recipe r;
    r.arithmetic = true;
    r.scan = scan;
    r.lowest = true;
    return costly::written(r, 24);
}

// The JPEG with its first scan's header ending in these bytes: Ss, Se and
// Ah << 4 | Al.
Bytes withScanHeader(Bytes jpeg, int ss, int se, int ah, int al)
{
    const size_t at = costly::scanStarts(jpeg).front();
    const size_t end = at + 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    jpeg[end - 3] = static_cast<unsigned char>(ss);
    jpeg[end - 2] = static_cast<unsigned char>(se);
    jpeg[end - 1] = static_cast<unsigned char>(ah << 4 | al);
    return jpeg;
}

Bytes withoutEnd(Bytes jpeg)
{
    jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

// Where a scan's data starts and ends: after its header, before the next
// marker that is no restart.
std::pair<size_t, size_t> scanData(const Bytes& jpeg, size_t scanStart)
{
    const size_t from = scanStart + 2 + ((jpeg[scanStart + 2] << 8) | jpeg[scanStart + 3]);
    size_t to = from;
    while (to + 1 < jpeg.size()
           && !(jpeg[to] == 0xff && jpeg[to + 1] != 0 && (jpeg[to + 1] < 0xd0 || jpeg[to + 1] > 0xd7)))
        ++to;
    return {from, to};
}

// The JPEG with scan (its header and data) put in after its scan after.
Bytes withScanAfter(const Bytes& jpeg, size_t after, const Bytes& scan)
{
    Bytes out = jpeg;
    const size_t at = scanData(jpeg, costly::scanStarts(jpeg)[after]).second;
    out.insert(out.begin() + static_cast<long>(at), scan.begin(), scan.end());
    return out;
}

// A scan of the JPEG, its header and data.
Bytes scanOf(const Bytes& jpeg, size_t index)
{
    const size_t at = costly::scanStarts(jpeg)[index];
    return Bytes(jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(scanData(jpeg, at).second));
}

// The JPEG's DC coefficients written again, one scan of all its components
// without point transform, through libjpeg's coefficient interface: the
// blocks alternate between 32767 and -32767, a difference of 65534, which
// the decoder refuses as bad data.
Bytes badDcScan(const Bytes& jpeg)
{
    jpeg_decompress_struct in{};
    jpeg_error_mgr inErrors{};
    in.err = jpeg_std_error(&inErrors);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* planes = jpeg_read_coefficients(&in);
    jpeg_compress_struct out{};
    jpeg_error_mgr outErrors{};
    out.err = jpeg_std_error(&outErrors);
    jpeg_create_compress(&out);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &bytes, &size);
    jpeg_copy_critical_parameters(&in, &out);
    out.arith_code = TRUE;
    out.restart_interval = in.restart_interval;
    jpeg_scan_info dc{};
    dc.comps_in_scan = in.num_components;
    for (int c = 0; c < in.num_components; ++c)
        dc.component_index[c] = c;
    out.scan_info = &dc;
    out.num_scans = 1;
    for (int c = 0; c < in.num_components; ++c) {
        const jpeg_component_info& component = in.comp_info[c];
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            JBLOCKARRAY row =
                (*in.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&in), planes[c], y, 1, TRUE);
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
                row[0][x][0] = (x + y) % 2 ? 32767 : -32767;
        }
    }
    jpeg_write_coefficients(&out, planes);
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    Bytes written(bytes, bytes + size);
    std::free(bytes);
    return written;
}

std::string differing(const Pixels& own, const Pixels& libjpeg)
{
    if (own.width != libjpeg.width || own.height != libjpeg.height || own.bytes.size() != libjpeg.bytes.size())
        return "sizes differ";
    size_t count = 0;
    for (size_t i = 0; i < own.bytes.size(); ++i)
        count += own.bytes[i] != libjpeg.bytes[i];
    return std::to_string(count) + " of " + std::to_string(own.bytes.size()) + " bytes differ";
}

}  // namespace

// Each kind of scan, point transform and layout decodes to libjpeg's
// pixels; progressive scripts of deeper point transforms than the usual
// one, a scan a component, and AC coefficients of -32768 (a magnitude of
// 32768, which only arithmetic coding takes) among them. A sequential
// scan's header may give a point transform, which libjpeg does not apply.
TEST(JpegDecodeTest, EachKindOfJpegDecodesToLibjpegsPixels)
{
    const std::vector<Scan> deep = {
        {-1, 0, 0, 0, 3}, {0, 1, 9, 0, 4}, {0, 10, 63, 0, 2}, {-1, 0, 0, 3, 2}, {0, 1, 9, 4, 3},
        {0, 1, 9, 3, 2},  {-1, 0, 0, 2, 1}, {0, 1, 9, 2, 1},  {0, 10, 63, 2, 1}, {0, 1, 9, 1, 0},
        {-1, 0, 0, 1, 0}, {0, 10, 63, 1, 0},
    };
    const std::vector<Scan> deepColour = [&] {
        std::vector<Scan> s = deep;
        for (const int c : {1, 2})
            for (const Scan& more : {Scan{c, 1, 63, 0, 1}, Scan{c, 1, 63, 1, 0}})
                s.push_back(more);
        return s;
    }();
    const std::vector<Scan> scanAComponent = {{0, 0, 63, 0, 0}, {1, 0, 63, 0, 0}, {2, 0, 63, 0, 0}};
    const struct {
        const char* name;
        Bytes jpeg;
    } rows[] = {
        {"Huffman sequential grey", written({1, false, false, {}, 0})},
        {"Huffman sequential colour, restarts", written({3, false, false, {}, 1})},
        {"Huffman sequential CMYK", written({4, false, false, {}, 0})},
        {"Huffman progressive grey", written({1, false, true, {}, 0})},
        {"Huffman progressive colour, restarts", written({3, false, true, {}, 2})},
        {"Huffman progressive CMYK, no end marker", withoutEnd(written({4, false, true, {}, 0}))},
        {"Huffman sequential colour, no end marker", withoutEnd(written({3, false, false, {}, 0}))},
        {"Huffman deep point transforms", written({1, false, false, deep, 0})},
        {"arithmetic sequential grey", written({1, true, false, {}, 0})},
        {"arithmetic sequential colour, restarts", written({3, true, false, {}, 3})},
        {"arithmetic sequential CMYK", written({4, true, false, {}, 0})},
        {"arithmetic sequential colour, a scan a component", written({3, true, false, scanAComponent, 0})},
        {"arithmetic progressive grey", written({1, true, true, {}, 0})},
        {"arithmetic progressive colour, restarts", written({3, true, true, {}, 2})},
        {"arithmetic progressive CMYK", written({4, true, true, {}, 0})},
        {"arithmetic progressive colour, no end marker", withoutEnd(written({3, true, true, {}, 0}))},
        {"arithmetic deep point transforms", written({1, true, false, deep, 0})},
        {"arithmetic deep point transforms, colour, restarts", written({3, true, false, deepColour, 1})},
        {"arithmetic sequential, Al 2 in its header", withScanHeader(written({1, true, false, {}, 0}), 0, 63, 0, 2)},
        {"arithmetic sequential colour, Al 5 in its header",
         withScanHeader(written({3, true, false, {}, 0}), 0, 63, 0, 5)},
        {"arithmetic sequential, AC at -32768", lowest(costly::Scan::Sequential)},
        {"arithmetic progressive, AC at -32768", lowest(costly::Scan::AcFirst)},
        // The decoder is handed the data a stretch at a time: these take several.
        {"Huffman progressive colour, 1024 x 768, no end marker",
         withoutEnd(written({3, false, true, {}, 0, false, 1024, 768}))},
        {"arithmetic sequential colour, 1024 x 768, restarts", written({3, true, false, {}, 5, false, 1024, 768})},
        {"arithmetic progressive colour, 1024 x 768", written({3, true, true, {}, 0, false, 1024, 768})},
    };
    for (const auto& row : rows) {
        const Pixels libjpeg = libjpegPixels(row.jpeg);
        ASSERT_TRUE(libjpeg.decoded) << row.name;
        JpegDecodeEnd end = JpegDecodeEnd::Refused;
        const Pixels own = ownPixels(row.jpeg, &end);
        EXPECT_EQ(end, JpegDecodeEnd::Decoded) << row.name;
        EXPECT_TRUE(own.bytes == libjpeg.bytes) << row.name << ": " << differing(own, libjpeg);
    }
}

// What a sequential scan's header says of its coefficients plays no part
// in its decoding, nor in its count.
TEST(JpegDecodeTest, ASequentialScansHeaderChangesNeitherItsPixelsNorItsCount)
{
    costly::Recipe recipe;
    recipe.arithmetic = true;
    const Bytes plain = costly::costly(recipe, 64, 1);
    const Bytes photo = written({3, true, false, {}, 0});
    int64_t plainWork = 0, photoWork = 0;
    ownPixels(plain, nullptr, &plainWork);
    ownPixels(photo, nullptr, &photoWork);
    const struct {
        const char* name;
        int ss, se, ah, al;
    } edits[] = {
        {"Al 2", 0, 63, 0, 2},
        {"Ah 1", 0, 63, 1, 0},
        {"a band of AC coefficients", 1, 5, 0, 0},
        {"a refinement of the DC coefficient", 0, 0, 2, 1},
    };
    for (const auto& e : edits) {
        for (const auto& [what, jpeg, work] : {std::tuple{"costly", plain, plainWork}, std::tuple{"photo", photo, photoWork}}) {
            const Bytes edited = withScanHeader(jpeg, e.ss, e.se, e.ah, e.al);
            int64_t editedWork = 0;
            JpegDecodeEnd end = JpegDecodeEnd::Refused;
            const Pixels own = ownPixels(edited, &end, &editedWork);
            EXPECT_EQ(end, JpegDecodeEnd::Decoded) << e.name << ", " << what;
            EXPECT_EQ(editedWork, work) << e.name << ", " << what;
            EXPECT_TRUE(own.bytes == libjpegPixels(jpeg).bytes) << e.name << ", " << what;
        }
    }
}

// A JPEG whose data ends inside a scan is cut, whichever its coding: the
// rest of the picture would be made of zeros. Unless the scan is a last
// one refining coefficients every one of which was brought before: then
// what is missing is precision only.
TEST(JpegDecodeTest, AScanTheDataEndsInIsCutWhicheverItsCoding)
{
    for (const bool arithmetic : {false, true}) {
        const std::string coding = arithmetic ? "arithmetic " : "Huffman ";
        const Bytes sequential = written({3, arithmetic, false, {}, 0});
        const Bytes progressive = written({3, arithmetic, true, {}, 0});
        const auto cutAt = [](const Bytes& jpeg, size_t at) { return Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(at)); };
        // 30 % into the data, from the first scan's on.
        const auto cut30 = [&](const Bytes& jpeg) {
            const size_t data = scanData(jpeg, costly::scanStarts(jpeg).front()).first;
            return cutAt(jpeg, data + (jpeg.size() - data) * 3 / 10);
        };
        const std::pair<size_t, size_t> lastData = scanData(progressive, costly::scanStarts(progressive).back());
        const std::pair<size_t, size_t> sequentialData = scanData(sequential, costly::scanStarts(sequential).front());
        const struct {
            std::string name;
            Bytes jpeg;
            JpegDecodeEnd end;
        } rows[] = {
            {"sequential, at 30 %", cut30(sequential), JpegDecodeEnd::Cut},
            {"sequential, a byte short", cutAt(sequential, sequentialData.second - 1), JpegDecodeEnd::Cut},
            {"progressive, at 30 %", cut30(progressive), JpegDecodeEnd::Cut},
            {"progressive, inside its last refinement", cutAt(progressive, (lastData.first + lastData.second) / 2),
             JpegDecodeEnd::Decoded},
        };
        for (const auto& row : rows) {
            JpegDecodeEnd end = JpegDecodeEnd::Refused;
            ownPixels(row.jpeg, &end);
            EXPECT_EQ(end, row.end) << coding << row.name;
        }
    }
}

// Bad arithmetic-coded data (bytes overwritten inside each scan) decodes as
// libjpeg decodes it: past a bad code the decoder writes nothing until the
// next restart, which leaves the coefficients as they were, unshifted.
TEST(JpegDecodeTest, BadArithmeticDataDecodesToLibjpegsPixels)
{
    const Bytes jpegs[] = {
        written({1, true, true, {}, 0}),
        written({3, true, true, {}, 4}),
        written({3, true, false, {}, 0}),
    };
    std::mt19937 noise(3);
    bool anyBad = false;
    for (size_t j = 0; j < std::size(jpegs); ++j) {
        const std::vector<size_t> scans = costly::scanStarts(jpegs[j]);
        for (size_t s = 0; s < scans.size(); ++s) {
            const std::pair<size_t, size_t> data = scanData(jpegs[j], scans[s]);
            for (const int quarter : {0, 1, 2}) {
                Bytes bad = jpegs[j];
                const size_t from = data.first + (data.second - data.first) * static_cast<size_t>(quarter) / 4;
                for (size_t i = from; i < std::min(from + 6, data.second); ++i)
                    bad[i] = static_cast<unsigned char>(noise() % 255);  // never 0xFF: no marker
                const Pixels libjpeg = libjpegPixels(bad);
                ASSERT_TRUE(libjpeg.decoded);
                anyBad = anyBad || libjpeg.badData;
                JpegDecodeEnd end = JpegDecodeEnd::Refused;
                const Pixels own = ownPixels(bad, &end);
                EXPECT_EQ(end, JpegDecodeEnd::Decoded) << j << ", scan " << s << ", quarter " << quarter;
                EXPECT_TRUE(own.bytes == libjpeg.bytes)
                    << j << ", scan " << s << ", quarter " << quarter << ": " << differing(own, libjpeg);
            }
        }
    }
    EXPECT_TRUE(anyBad) << "no bad code among the inputs";
}

// A first scan of coefficients brought again (as a JPEG may have it, and
// libjpeg takes it) writes only what its data holds: the coefficients it
// leaves alone keep what the scan before brought, shifted once, and are not
// counted again; past bad data it writes nothing until the next restart.
TEST(JpegDecodeTest, AFirstScanBroughtAgainKeepsWhatItLeavesAlone)
{
    const std::vector<Scan> unshifted = {{-1, 0, 0, 0, 0}, {0, 1, 63, 0, 0}};
    const Bytes usual = written({1, true, true, {}, 0});
    const Bytes plain = written({1, true, false, unshifted, 0});
    const Bytes restarts = written({3, true, true, {}, 3});
    const struct {
        const char* name;
        Bytes before, jpeg;
        bool bad;  // its data is bad
    } rows[] = {
        {"an AC band again, all zero, shifted by 2", usual,
         withScanAfter(usual, 1, scanOf(written({1, true, true, {}, 0, true}), 1)), false},
        {"an AC band again, all zero, unshifted", plain,
         withScanAfter(plain, 1, scanOf(written({1, true, false, unshifted, 0, true}), 1)), false},
        {"the DC coefficients again, shifted by 1, bad data, restarts", restarts,
         withScanAfter(restarts, 0, scanOf(withScanHeader(badDcScan(restarts), 0, 0, 0, 1), 0)), true},
    };
    for (const auto& row : rows) {
        const Pixels libjpeg = libjpegPixels(row.jpeg);
        ASSERT_TRUE(libjpeg.decoded) << row.name;
        ASSERT_EQ(libjpeg.badData, row.bad) << row.name;
        int64_t work = 0, workBefore = 0;
        JpegDecodeEnd end = JpegDecodeEnd::Refused;
        const Pixels own = ownPixels(row.jpeg, &end, &work);
        ownPixels(row.before, nullptr, &workBefore);
        EXPECT_EQ(end, JpegDecodeEnd::Decoded) << row.name;
        EXPECT_TRUE(own.bytes == libjpeg.bytes) << row.name << ": " << differing(own, libjpeg);
        const auto marked = [](const Bytes& jpeg) {
            return jpegLayout(jpeg.data(), static_cast<int64_t>(jpeg.size()), kNoLimit).markedWork;
        };
        // The values' work: what the decoding counted beyond the markers'
        // (the DC scan of bad data writes large values before it turns bad).
        if (!row.bad)
            EXPECT_EQ(work - marked(row.jpeg), workBefore - marked(row.before)) << row.name;
        else
            EXPECT_GT(work - marked(row.jpeg), workBefore - marked(row.before)) << row.name;
    }
}

// An arithmetic-coded JPEG's decoding counts work its markers do not tell.
// Past the limit, it asks once for more (a decoder started before the
// machine was measured waits for what it may take): with enough it is
// decoded, with too little or none it is stopped.
TEST(JpegDecodeTest, PastItsLimitADecodingAsksOnceForMore)
{
    Writing w;
    w.arithmetic = true;
    const Bytes jpeg = written(w);
    int64_t total = 0;
    ASSERT_TRUE(ownPixels(jpeg, nullptr, &total).decoded);
    const int64_t size = static_cast<int64_t>(jpeg.size());
    const JpegLayout layout = jpegLayout(jpeg.data(), size, kNoLimit);
    ASSERT_LT(layout.markedWork, total);
    const int64_t limit = layout.markedWork + (total - layout.markedWork) / 2;
    const struct {
        bool asks;  // more is given
        int64_t more;
        JpegDecodeEnd end;
    } rows[] = {
        {false, 0, JpegDecodeEnd::BeyondWork},
        {true, total, JpegDecodeEnd::Decoded},
        {true, total - 1, JpegDecodeEnd::BeyondWork},
        {true, limit - 1, JpegDecodeEnd::BeyondWork},  // never below the limit it had
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.more);
        std::vector<unsigned char> pixels(static_cast<size_t>(w.width * w.height));
        JpegPictureSink sink;
        sink.start = [](int, int, JpegPixels) { return true; };
        sink.row = [&](int y) { return pixels.data() + static_cast<size_t>(y * w.width); };
        int asked = 0;
        std::function<int64_t()> more;
        if (row.asks)
            more = [&] { return ++asked, row.more; };
        EXPECT_EQ(jpegDecode(jpeg.data(), size, layout, limit, sink, nullptr, more), row.end);
        EXPECT_EQ(asked, row.asks ? 1 : 0);
    }
}
