#include "jpegdecode.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jerror.h>
#include <jpeglib.h>
// The entropy decoder's entry for each unit of blocks, which the metering
// wraps; the header comes with the library the program and Qt's reader use.
#include <jpegint.h>

namespace {

// A value the arithmetic decoder never writes: it stops before a magnitude
// of 32768.
constexpr JCOEF kUnwritten = -32768;

struct Decoding {
    jpeg_error_mgr manager;  // first: the decoder hands its callbacks this member's address
    std::jmp_buf failed;
    jpeg_progress_mgr progress{};
    JpegDecodeEnd end = JpegDecodeEnd::Refused;  // where a jump ends
    int cutScan = 0;                             // the first scan whose data ran out
    boolean (*decodeUnit)(j_decompress_ptr, JBLOCKROW*) = nullptr;
    int scan = 0;                          // the scan being metered
    unsigned units = 0;                    // its units decoded so far
    JCOEF lastDc[MAX_COMPS_IN_SCAN] = {};  // each component's last DC coefficient
    int brought[DCTSIZE2] = {};            // the coefficients the scan brings, in natural order
    int broughtCount = 0;
    int64_t work = 0;
    int64_t limit = 0;
};

Decoding& decoding(j_common_ptr info)
{
    return *static_cast<Decoding*>(info->client_data);
}

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(decoding(info).failed, 1);
}

// The decoder warns once a scan that it ran out of data inside it, and
// fills the rest with zeros.
void warn(j_common_ptr info, int level)
{
    Decoding& d = decoding(info);
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER && d.cutScan == 0)
        d.cutScan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
}

// Decodes a unit of blocks of an arithmetic-coded scan, and counts the
// decisions its first scans of coefficients took from the values they
// brought. The decoder shifts each value by the scan's point transform into
// 16 bits, which can lose its high bits, so it is decoded unshifted (the
// transform plays no part in the decisions) and shifted here; a
// coefficient the scan leaves alone (an AC one it codes as zero, any after
// an error) keeps what it held.
boolean meteredUnit(j_decompress_ptr info, JBLOCKROW* blocks)
{
    Decoding& d = decoding(reinterpret_cast<j_common_ptr>(info));
    const bool dc = info->Ss == 0 && info->Ah == 0;
    const bool ac = info->Se > 0 && info->Ah == 0;
    if (!dc && !ac)
        return d.decodeUnit(info, blocks);  // refinements: the markers tell their work
    // A DC coefficient is coded as its difference from the one before in
    // its component, from 0 at the start of each scan and restart interval.
    if (info->input_scan_number != d.scan) {
        d.scan = info->input_scan_number;
        d.units = 0;
        // The coefficients the scan brings, in the blocks' own order; a
        // sequential one codes every AC coefficient whatever its header says.
        d.broughtCount = 0;
        if (dc)
            d.brought[d.broughtCount++] = 0;
        for (int k = info->progressive_mode ? std::max(info->Ss, 1) : 1;
             ac && k <= (info->progressive_mode ? info->Se : DCTSIZE2 - 1); ++k)
            d.brought[d.broughtCount++] = jpeg_natural_order[k];
    }
    if (d.units == 0 || (info->restart_interval > 0 && d.units % info->restart_interval == 0))
        std::fill(std::begin(d.lastDc), std::end(d.lastDc), 0);
    ++d.units;
    const int count = std::min(info->blocks_in_MCU, D_MAX_BLOCKS_IN_MCU);
    const int* const brought = d.brought;
    const int* const broughtEnd = d.brought + d.broughtCount;
    JBLOCK kept[D_MAX_BLOCKS_IN_MCU];
    for (int b = 0; b < count; ++b) {
        JCOEF* block = blocks[b][0];
        for (const int* n = brought; n != broughtEnd; ++n) {
            kept[b][*n] = block[*n];
            block[*n] = kUnwritten;
        }
    }
    const int shift = info->Al;
    info->Al = 0;
    const boolean done = d.decodeUnit(info, blocks);
    info->Al = shift;
    for (int b = 0; b < count; ++b) {
        JCOEF* block = blocks[b][0];
        for (const int* at = brought; at != broughtEnd; ++at) {
            const int n = *at;
            const JCOEF c = block[n];
            if (c == kUnwritten) {
                // A DC coefficient is always written but after an error; one
                // that comes out as this value is charged its dearest.
                d.work += n == 0 ? jpegDecisionWork(kUnwritten + 1, true) : 0;
                block[n] = kept[b][n];
                continue;
            }
            if (n == 0) {
                JCOEF& last = d.lastDc[std::min(info->MCU_membership[b], MAX_COMPS_IN_SCAN - 1)];
                d.work += jpegDecisionWork(static_cast<int16_t>(static_cast<uint16_t>(c - last)), true);
                last = c;
            } else if (c != 0) {
                d.work += jpegDecisionWork(c, false);
            }
            block[n] = static_cast<JCOEF>(static_cast<unsigned>(c) << shift);
        }
    }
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

}  // namespace

JpegDecodeEnd jpegDecode(const unsigned char* bytes, int64_t size, const JpegLayout& layout, int64_t limit,
                         const JpegPictureSink& sink, int64_t* work)
{
    jpeg_decompress_struct info{};
    Decoding d;
    d.work = layout.markedWork;
    d.limit = limit;
    info.err = jpeg_std_error(&d.manager);
    d.manager.error_exit = fail;
    d.manager.emit_message = warn;
    d.progress.progress_monitor = meterNextSteps;
    // Nothing the decoder does not own changes between here and a failure's
    // jump but d, which it reaches through client_data.
    if (setjmp(d.failed)) {
        jpeg_destroy_decompress(&info);
        if (work)
            *work = d.work;
        return d.end;
    }
    jpeg_create_decompress(&info);
    info.client_data = &d;
    info.progress = &d.progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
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
    // Only the last scan can be cut by the file's end; when it refines
    // coefficients every one of which an earlier scan brought, what the cut
    // leaves out is precision, never part of the picture.
    const bool precisionOnly = d.cutScan == layout.scans && layout.lastRefinesAll;
    return d.cutScan != 0 && !precisionOnly ? JpegDecodeEnd::Cut : JpegDecodeEnd::Decoded;
}
