#include "uvcframedecoder.h"

#include <linux/videodev2.h>

#include <opencv2/imgproc.hpp>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// A frame far larger than the stream's format is a damaged header, not a
// picture: it would make the program allocate whatever it claims.
bool implausible(int w, int h, int formatWidth, int formatHeight)
{
    const int64_t area = static_cast<int64_t>(formatWidth) * formatHeight;
    return area > 0 && static_cast<int64_t>(w) * h > 4 * area;
}

// Warnings that leave every pixel as the camera meant it: an unknown JFIF
// revision concerns the header only. Stray bytes before a marker are weighed
// apart (see Jpeg::warn). Every other warning means lost or corrupt picture
// data: a premature end (the frame was cut short or has no end-of-image
// marker), a bad Huffman code, a restart marker out of place.
bool harmless(int code)
{
    return code == JWRN_JFIF_MAJOR;
}

// A camera's habit puts at most this many stray bytes before a marker.
constexpr int kMostStrayBytes = 10;
// The end-of-image marker and the first restart marker; restart markers
// count round from there in eights.
constexpr int kEndMarker = 0xD9;
constexpr int kRestart0 = 0xD0;

bool isRestart(int marker)
{
    return marker >= kRestart0 && marker < kRestart0 + 8;
}

int strayTotal(const std::vector<UvcFrameDecoder::Stray>& strays)
{
    int bytes = 0;
    for (const UvcFrameDecoder::Stray& s : strays)
        bytes += s.bytes;
    return bytes;
}

// The same k stray bytes before every restart marker (and perhaps the end
// marker): libjpeg's bit reader takes in the bytes before a marker it meets
// while reading ahead and reports them at the next marker it looks for, so a
// warning holds k for every restart marker since the previous warning, and
// its marker's number says how many those were. The end marker's warning
// holds the markers left, and up to k of its own (the reader may have taken
// in some: those are never reported, nor are those of the markers after the
// last warning).
bool sameBeforeEveryMarker(const std::vector<UvcFrameDecoder::Stray>& strays, int restartMarkers, int k)
{
    int last = -1;  // the last restart marker accounted for, from 0
    for (const UvcFrameDecoder::Stray& s : strays) {
        if (s.marker == kEndMarker) {
            const int own = s.bytes - k * (restartMarkers - 1 - last);
            if (own < 0 || own > k)
                return false;
            last = restartMarkers - 1;
        } else if (isRestart(s.marker) && s.bytes % k == 0) {
            if (s.bytes / k > restartMarkers - 1 - last)
                return false;  // more markers than the frame has
            last += s.bytes / k;
            if (last % 8 != s.marker - kRestart0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// How a cut frame reads in the log whatever libjpeg called it.
const char kTruncated[] = "truncated frame (premature end of data, no end-of-image marker)";

}  // namespace

struct UvcFrameDecoder::Jpeg {
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    std::jmp_buf jump {};
    std::vector<Stray> strays;  // the frame's warnings of stray bytes so far
    char message[JMSG_LENGTH_MAX] {};
    std::vector<JSAMPROW> rows;

    Jpeg()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = &fail;
        errors.emit_message = &warn;
        jpeg_create_decompress(&info);
        info.client_data = this;
    }
    ~Jpeg() { jpeg_destroy_decompress(&info); }
    Jpeg(const Jpeg&) = delete;
    Jpeg& operator=(const Jpeg&) = delete;

    static Jpeg& of(j_common_ptr c) { return *static_cast<Jpeg*>(c->client_data); }

    // A fatal error: the message is kept and the decode abandoned.
    [[noreturn]] static void fail(j_common_ptr c)
    {
        Jpeg& j = of(c);
        j.message[0] = '\0';
        c->err->format_message(c, j.message);
        std::longjmp(j.jump, 1);
    }
    // Level -1 is a warning; the others are trace lines, which we do not show.
    static void warn(j_common_ptr c, int level)
    {
        if (level >= 0)
            return;
        Jpeg& j = of(c);
        const int code = c->err->msg_code;
        if (harmless(code))
            return;
        if (code == JWRN_EXTRANEOUS_DATA) {
            // Whether they are the camera's habit is judged on all of the
            // frame's warnings together.
            j.strays.push_back({c->err->msg_parm.i[0], c->err->msg_parm.i[1]});
            return;
        }
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
            std::snprintf(j.message, sizeof j.message, "%s", kTruncated);
        else
            c->err->format_message(c, j.message);
        std::longjmp(j.jump, 1);  // the rest of the frame is not worth decoding
    }
};

UvcFrameDecoder::UvcFrameDecoder()
    : m_jpeg(std::make_unique<Jpeg>())
{
}

UvcFrameDecoder::~UvcFrameDecoder() = default;

bool UvcFrameDecoder::decodable(uint32_t fourcc)
{
    return cost(fourcc) > 0;
}

int UvcFrameDecoder::cost(uint32_t fourcc)
{
    // By the bytes read and the arithmetic per pixel.
    switch (fourcc) {
    case V4L2_PIX_FMT_GREY: return 1;
    case V4L2_PIX_FMT_Y16: return 2;
    case V4L2_PIX_FMT_NV12: return 3;
    case V4L2_PIX_FMT_YUV420: return 3;
    case V4L2_PIX_FMT_YUYV: return 4;
    case V4L2_PIX_FMT_MJPEG: return 10;
    default: return 0;
    }
}

bool UvcFrameDecoder::decode(uint32_t fourcc, const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& rgb)
{
    return decode(fourcc, data, size, width, height, [&rgb](int w, int h) { return sized(rgb, w, h); });
}

uint8_t* UvcFrameDecoder::sized(std::vector<uint8_t>& rgb, int width, int height)
{
    const size_t bytes = rowBytes(width) * static_cast<size_t>(height);
    if (rgb.size() != bytes)
        rgb.resize(bytes);
    return rgb.data();
}

uint8_t* UvcFrameDecoder::bufferFor(const Target& target, int width, int height)
{
    uint8_t* buffer = target(width, height);
    if (!buffer)
        m_fault = "no buffer for the frame";
    return buffer;
}

bool UvcFrameDecoder::decode(uint32_t fourcc, const uint8_t* data, size_t size, int& width, int& height, const Target& target)
{
    m_fault.clear();
    m_passed = 0;
    if (!data || size == 0) {
        m_fault = "empty frame";
        return false;
    }
    if (fourcc == V4L2_PIX_FMT_MJPEG)
        return decodeJpeg(data, size, width, height, target);
    if (!decodable(fourcc)) {
        m_fault = "pixel format not decodable";
        return false;
    }
    // 4:2:2 pairs pixels across; 4:2:0 also pairs rows.
    const bool pairs = fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_NV12 || fourcc == V4L2_PIX_FMT_YUV420;
    const bool rowPairs = fourcc == V4L2_PIX_FMT_NV12 || fourcc == V4L2_PIX_FMT_YUV420;
    if (width <= 0 || height <= 0 || (pairs && width % 2 != 0) || (rowPairs && height % 2 != 0)) {
        m_fault = "frame size not decodable";
        return false;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t needed = pixels;
    if (fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_Y16)
        needed = pixels * 2;
    else if (rowPairs)
        needed = pixels * 3 / 2;
    if (size < needed) {
        m_fault = kTruncated;  // a short frame would leave part of the picture stale
        return false;
    }
    uint8_t* rgb = bufferFor(target, width, height);
    if (!rgb)
        return false;
    cv::Mat out(height, width, CV_8UC3, rgb, rowBytes(width));
    auto* in = const_cast<uint8_t*>(data);
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        cv::cvtColor(cv::Mat(height, width, CV_8UC2, in), out, cv::COLOR_YUV2RGB_YUYV);
        break;
    case V4L2_PIX_FMT_NV12:
        cv::cvtColor(cv::Mat(height * 3 / 2, width, CV_8UC1, in), out, cv::COLOR_YUV2RGB_NV12);
        break;
    case V4L2_PIX_FMT_YUV420:
        cv::cvtColor(cv::Mat(height * 3 / 2, width, CV_8UC1, in), out, cv::COLOR_YUV2RGB_I420);
        break;
    case V4L2_PIX_FMT_GREY:
        cv::cvtColor(cv::Mat(height, width, CV_8UC1, in), out, cv::COLOR_GRAY2RGB);
        break;
    case V4L2_PIX_FMT_Y16: {
        // The host is little-endian, as the format is. The sensor's range
        // maps onto 8 bits.
        const cv::Mat deep(height, width, CV_16UC1, in);
        m_grey.resize(pixels);
        cv::Mat grey(height, width, CV_8UC1, m_grey.data());
        deep.convertTo(grey, CV_8U, 255.0 / ((1 << y16Precision(deep)) - 1));
        cv::cvtColor(grey, out, cv::COLOR_GRAY2RGB);
        break;
    }
    default:
        break;
    }
    return true;
}

int UvcFrameDecoder::y16Precision(const cv::Mat& deep)
{
    // The format allows fewer bits than 16, kept in the low bits of each
    // word, and says nothing of how many: the samples tell. A camera of 10,
    // 12 or 14 bits never goes past its range, and the brightest part of a
    // picture lies in the top quarter of it. Data that stays below that
    // quarter, or goes past the range, keeps the full 16 bits: a dark scene of
    // a 16-bit camera is not brightened unless its brightest sample lands in
    // that narrow band, and the first sample beyond it puts the full range
    // back for the rest of the stream.
    double most = 0;
    cv::minMaxLoc(deep, nullptr, &most);
    m_y16Max = std::max(m_y16Max, static_cast<int>(most));
    for (int bits : {10, 12, 14}) {
        const int full = (1 << bits) - 1;
        if (m_y16Max <= full)
            return m_y16Max * 4 >= full * 3 ? bits : 16;
    }
    return 16;
}

bool UvcFrameDecoder::decodeJpeg(const uint8_t* data, size_t size, int& width, int& height, const Target& target)
{
    Jpeg& j = *m_jpeg;
    j.strays.clear();
    if (setjmp(j.jump)) {
        m_fault = j.message;
        // A decompressor that gave up inside a frame can keep broken Huffman
        // tables, which the next frame without tables of its own would use.
        m_jpeg = std::make_unique<Jpeg>();
        return false;
    }
    jpeg_mem_src(&j.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&j.info, TRUE);
    const int w = static_cast<int>(j.info.image_width), h = static_cast<int>(j.info.image_height);
    if (w <= 0 || h <= 0 || implausible(w, h, width, height)) {
        jpeg_abort_decompress(&j.info);
        m_fault = "frame header claims an implausible size";
        return false;
    }
    uint8_t* rgb = bufferFor(target, w, h);
    if (!rgb) {
        jpeg_abort_decompress(&j.info);
        return false;
    }
    j.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&j.info);
    width = w;
    height = h;
    const size_t row = rowBytes(w);
    j.rows.resize(static_cast<size_t>(h));
    for (size_t y = 0; y < j.rows.size(); ++y)
        j.rows[y] = rgb + y * row;
    while (j.info.output_scanline < j.info.output_height)
        jpeg_read_scanlines(&j.info, j.rows.data() + j.info.output_scanline, j.info.output_height - j.info.output_scanline);
    const long mcus = static_cast<long>(j.info.MCUs_per_row) * static_cast<long>(j.info.MCU_rows_in_scan);
    const int restartMarkers = j.info.restart_interval > 0 ? static_cast<int>((mcus - 1) / j.info.restart_interval) : 0;
    // Reads on to the end-of-image marker: a frame without one is cut short.
    jpeg_finish_decompress(&j.info);
    const int bytes = strayTotal(j.strays);
    if (!strayBytesAreHabit(j.strays, restartMarkers)) {
        char why[160];
        std::snprintf(why, sizeof why, "corrupt data: %d stray bytes in %zu place(s) of %d marker(s)", bytes, j.strays.size(),
                      restartMarkers + 1);
        m_fault = why;
        return false;
    }
    m_passed = bytes;
    return true;
}

bool UvcFrameDecoder::strayBytesAreHabit(const std::vector<Stray>& strays, int restartMarkers)
{
    // Common webcams put a few bytes (mostly 1 to 4) before one or two
    // markers of a frame, other markers every frame; libjpeg may report both
    // in one warning. A scan gone astray leaves tens of bytes or more before
    // a marker, and more often before several.
    if (strays.size() <= 2)
        return strayTotal(strays) <= 2 * kMostStrayBytes;
    // Other cameras put the same few before every marker: a damaged scan
    // breaks the count of one warning, and the numbering of those after it.
    for (int k = 1; k <= kMostStrayBytes; ++k)
        if (sameBeforeEveryMarker(strays, restartMarkers, k))
            return true;
    return false;
}
