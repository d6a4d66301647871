#include "jpegdecode.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>
// After jpeglib.h: the decoder's messages depend on its configuration.
#include <jerror.h>
// The entropy decoder's entry for each unit of blocks, which the metering
// wraps; the header comes with the library the program and Qt's reader use.
#include <jpegint.h>

namespace {

// The work of each value an AC coefficient can take, by its 16 bits, 0 for
// 0 (nothing written): a look-up takes less of the decoding's time than
// working it out.
const uint8_t* acWork()
{
    static const struct Table {
        Table()
        {
            for (int v = -32768; v < 32768; ++v)
                of[static_cast<uint16_t>(v)] = v == 0 ? 0 : static_cast<uint8_t>(jpegDecisionWork(v, false));
        }
        uint8_t of[65536];
    } table;
    return table.of;
}

struct Decoding {
    jpeg_error_mgr manager;  // first: the decoder hands its callbacks this member's address
    std::jmp_buf failed;
    jpeg_progress_mgr progress{};
    const JpegLayout* layout = nullptr;
    JpegDecodeEnd end = JpegDecodeEnd::Refused;  // where a jump ends
    int cutScan = 0;                             // the first scan whose data ran out
    boolean (*decodeUnit)(j_decompress_ptr, JBLOCKROW*) = nullptr;
    bool inUnit = false;   // an arithmetic-coded unit is being decoded
    bool badCode = false;  // the data turned out bad: the decoder writes nothing more
                           // until the next restart or scan
    // The scan being metered, as the decoder takes it.
    int scan = 0;
    unsigned units = 0;     // its units decoded so far
    bool metered = false;   // a first scan of its coefficients (or a sequential one)
    bool dc = false;        // it brings the DC coefficient
    int first = 0, last = 0;  // the AC coefficients it brings, in zigzag order; none when last < first
    int shift = 0;          // the point transform the decoder applies to what it brings
    bool cleared = false;   // the decoder clears the blocks before each unit
    JCOEF lastDc[MAX_COMPS_IN_SCAN] = {};  // each component's last DC coefficient, unshifted
    int64_t work = 0;
    int64_t limit = 0;
    std::function<int64_t()> more;  // a larger limit, asked once the work passes limit
};

Decoding& decoding(j_common_ptr info)
{
    return *static_cast<Decoding*>(info->client_data);
}

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(decoding(info).failed, 1);
}

// A scan's data runs out: the Huffman decoder warns once a scan that it
// met a marker inside it, the source that the file ends (an arithmetic
// decoder takes a marker for the end of its data, and decodes zeros
// past it). Either fills the rest with zeros. Unless all it can take is
// precision (the last scan, refining coefficients every one of which was
// brought before), the picture is cut, and nothing more is decoded.
void warn(j_common_ptr info, int level)
{
    Decoding& d = decoding(info);
    const int code = info->err->msg_code;
    if (level >= 0)
        return;
    if (code == JWRN_ARITH_BAD_CODE)
        d.badCode = true;
    if (d.cutScan != 0 || !(code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && d.inUnit)))
        return;
    d.cutScan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (d.cutScan != d.layout->scans || !d.layout->lastRefinesAll) {
        d.end = JpegDecodeEnd::Cut;
        std::longjmp(d.failed, 1);
    }
}

// What the decoder does with the scan just begun: a sequential scan brings
// every coefficient unshifted whatever its header says; a progressive one
// the band its header gives, shifted by its point transform.
void startScan(j_decompress_ptr info, Decoding& d)
{
    d.scan = info->input_scan_number;
    d.units = 0;
    d.badCode = false;
    if (!info->progressive_mode) {
        d.metered = d.dc = true;
        d.first = 1;
        d.last = DCTSIZE2 - 1;
        d.shift = 0;
    } else {
        d.metered = info->Ah == 0;
        d.dc = info->Ss == 0;
        d.first = std::max(info->Ss, 1);
        d.last = info->Se;
        d.shift = info->Al;
    }
    d.cleared = info->coef->coef_arrays == nullptr;
}

// The unit's decoding, watched for its data running out.
boolean decodeWatched(j_decompress_ptr info, JBLOCKROW* blocks, Decoding& d)
{
    d.inUnit = true;
    const boolean done = d.decodeUnit(info, blocks);
    d.inUnit = false;
    return done;
}

// Decodes a unit of blocks of an arithmetic-coded scan, and counts the
// decisions its first scans of coefficients took from the values they
// wrote. The decoder shifts each value by a progressive scan's point
// transform into 16 bits, which can lose its high bits, so such a scan is
// decoded unshifted (the transform plays no part in the decisions) and
// shifted here.
//
// What the unit wrote: an AC coefficient is written only when it is not 0
// (the decoder leaves the rest as they are), so the band is cleared first
// where the blocks may hold earlier values and put back where nothing was
// written. A DC coefficient is written in every block, unless the data
// turns out bad: then the decoder stops at a block and writes nothing more
// until the next restart, so the blocks written are those up to the last
// whose DC changed.
boolean meteredUnit(j_decompress_ptr info, JBLOCKROW* blocks)
{
    Decoding& d = decoding(reinterpret_cast<j_common_ptr>(info));
    if (info->input_scan_number != d.scan)
        startScan(info, d);
    if (!d.metered)
        return decodeWatched(info, blocks, d);  // refinements: the markers tell their work
    // A DC coefficient is coded as its difference from the one before in
    // its component, from 0 at the start of each scan and restart interval;
    // a restart also takes the decoder past bad data.
    if (d.units == 0 || (info->restart_interval > 0 && d.units % info->restart_interval == 0)) {
        std::fill(std::begin(d.lastDc), std::end(d.lastDc), 0);
        d.badCode = false;
    }
    ++d.units;
    const int count = std::min(info->blocks_in_MCU, D_MAX_BLOCKS_IN_MCU);
    const bool keep = !d.cleared || d.shift != 0;
    JBLOCK kept[D_MAX_BLOCKS_IN_MCU];
    for (int b = 0; b < count && keep; ++b) {
        JCOEF* block = blocks[b][0];
        kept[b][0] = block[0];
        for (int k = d.first; k <= d.last; ++k) {
            const int n = jpeg_natural_order[k];
            kept[b][n] = block[n];
            block[n] = 0;
        }
    }
    const int shift = info->Al;
    info->Al = 0;
    const boolean done = decodeWatched(info, blocks, d);
    info->Al = shift;
    int dcWritten = count;
    while (d.badCode && d.dc && d.shift != 0 && dcWritten > 0 && blocks[dcWritten - 1][0][0] == kept[dcWritten - 1][0])
        --dcWritten;
    const uint8_t* const costs = acWork();
    int64_t work = 0;
    for (int b = 0; b < count; ++b) {
        JCOEF* block = blocks[b][0];
        if (d.dc) {
            const JCOEF c = block[0];
            JCOEF& lastDc = d.lastDc[std::min(info->MCU_membership[b], MAX_COMPS_IN_SCAN - 1)];
            work += jpegDecisionWork(static_cast<int16_t>(static_cast<uint16_t>(c - lastDc)), true);
            lastDc = c;
            if (b < dcWritten)
                block[0] = static_cast<JCOEF>(static_cast<unsigned>(c) << d.shift);
        }
        if (!keep) {
            // Sequential: every AC coefficient, unshifted, the blocks cleared before.
            for (int n = 1; n < DCTSIZE2; ++n)
                work += costs[static_cast<uint16_t>(block[n])];
            continue;
        }
        for (int k = d.first; k <= d.last; ++k) {
            const int n = jpeg_natural_order[k];
            const JCOEF c = block[n];
            work += costs[static_cast<uint16_t>(c)];
            block[n] = c != 0 ? static_cast<JCOEF>(static_cast<unsigned>(c) << d.shift) : kept[b][n];
        }
    }
    d.work += work;
    if (d.work > d.limit && d.more)
        d.limit = std::max(d.limit, std::exchange(d.more, nullptr)());
    if (d.work > d.limit) {
        d.end = JpegDecodeEnd::BeyondWork;
        std::longjmp(d.failed, 1);
    }
    return done;
}

// Called before each step of the decoding, after a new scan's set-up chose
// its decoding routine: the routine is wrapped in the metering.
void meterNextSteps(j_common_ptr common)
{
    const auto info = reinterpret_cast<j_decompress_ptr>(common);
    Decoding& d = decoding(common);
    if (info->arith_code && info->entropy && info->entropy->decode_mcu != meteredUnit) {
        d.decodeUnit = info->entropy->decode_mcu;
        info->entropy->decode_mcu = meteredUnit;
    }
}

// The bytes handed to the decoder a stretch at a time, as a file's are.
// Past the end it reads an end-of-image marker of its own, after a warning,
// as libjpeg's memory source does.
struct StretchSource {
    jpeg_source_mgr manager;  // first: the decoder hands its callbacks this member's address
    const unsigned char* bytes = nullptr;
    int64_t size = 0;
    int64_t next = 0;  // where the next stretch starts

    static constexpr int64_t kStretch = 64 * 1024;

    static StretchSource& of(j_decompress_ptr info) { return *reinterpret_cast<StretchSource*>(info->src); }

    static void start(j_decompress_ptr) {}
    static void end(j_decompress_ptr) {}

    static boolean fill(j_decompress_ptr info)
    {
        StretchSource& s = of(info);
        if (s.next >= s.size) {
            static const JOCTET endOfImage[2] = {0xff, JPEG_EOI};
            WARNMS(info, JWRN_JPEG_EOF);
            s.manager.next_input_byte = endOfImage;
            s.manager.bytes_in_buffer = 2;
            return TRUE;
        }
        const int64_t n = std::min(kStretch, s.size - s.next);
        s.manager.next_input_byte = s.bytes + s.next;
        s.manager.bytes_in_buffer = static_cast<size_t>(n);
        s.next += n;
        return TRUE;
    }

    static void skip(j_decompress_ptr info, long count)
    {
        StretchSource& s = of(info);
        while (count > 0 && static_cast<size_t>(count) > s.manager.bytes_in_buffer) {
            count -= static_cast<long>(s.manager.bytes_in_buffer);
            fill(info);
        }
        if (count > 0) {
            s.manager.next_input_byte += count;
            s.manager.bytes_in_buffer -= static_cast<size_t>(count);
        }
    }

    StretchSource(const unsigned char* b, int64_t n)
        : bytes(b)
        , size(n)
    {
        manager.next_input_byte = nullptr;
        manager.bytes_in_buffer = 0;
        manager.init_source = start;
        manager.fill_input_buffer = fill;
        manager.skip_input_data = skip;
        manager.resync_to_restart = jpeg_resync_to_restart;
        manager.term_source = end;
    }
};

}  // namespace

JpegDecodeEnd jpegDecode(const unsigned char* bytes, int64_t size, const JpegLayout& layout, int64_t limit,
                         const JpegPictureSink& sink, int64_t* work, std::function<int64_t()> more)
{
    jpeg_decompress_struct info{};
    Decoding d;
    d.layout = &layout;
    d.work = layout.markedWork;
    d.limit = limit;
    d.more = std::move(more);
    info.err = jpeg_std_error(&d.manager);
    d.manager.error_exit = fail;
    d.manager.emit_message = warn;
    d.progress.progress_monitor = meterNextSteps;
    StretchSource source(bytes, size);
    // Nothing the decoder does not own changes between here and a failure's
    // jump but d, which it reaches through client_data, and the source,
    // which is not read after it.
    if (setjmp(d.failed)) {
        jpeg_destroy_decompress(&info);
        if (work)
            *work = d.work;
        return d.end;
    }
    jpeg_create_decompress(&info);
    info.client_data = &d;
    info.progress = &d.progress;
    info.src = &source.manager;
    jpeg_read_header(&info, TRUE);
    JpegPixels pixels = JpegPixels::Grey;
    switch (info.num_components) {
    case 1: info.out_color_space = JCS_GRAYSCALE; break;
    case 3:
        pixels = JpegPixels::Colour;
        info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        break;
    case 4:
        pixels = JpegPixels::Cmyk;
        info.out_color_space = JCS_CMYK;
        break;
    default: fail(reinterpret_cast<j_common_ptr>(&info));  // as Qt's reader, which makes nothing of them
    }
    jpeg_calc_output_dimensions(&info);
    if (!sink.start(static_cast<int>(info.output_width), static_cast<int>(info.output_height), pixels))
        fail(reinterpret_cast<j_common_ptr>(&info));
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = sink.row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (work)
        *work = d.work;
    return JpegDecodeEnd::Decoded;
}
