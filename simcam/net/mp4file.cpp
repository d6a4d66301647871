#include "mp4file.h"

#include "simcam/scene/picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace simcam {

namespace {

// H.264 settings for live recording. With the encoder's defaults a 1080p
// recording at 30 frames a second lost about half its frames. The veryfast
// preset keeps up on an idle machine, but lost up to a third of the frames
// in the recording benchmark while other programs loaded the machine; this
// one lost a few at most. Its files are larger for the same quality setting.
const char* const kPreset = "superfast";
// Constant quality keeps a still specimen small and a moving one sharp. At
// 23 this preset's 1080p pictures of the simulated cameras come back at some
// 38 dB (1.6 MB a second), finer than veryfast's at 21 and with less work;
// 21 would add a third to the file for 1 dB.
const char* const kQuality = "23";
// Frames the encoder plans ahead: each holds a full picture (at 4K some 20 MB
// with its working data). This preset plans none, and says so here so that
// the bound does not depend on it.
const char* const kLookahead = "0";
// The encoder's threads: each holds a frame in work, so they bound its memory as well as its speed.
const int kMaxThreads = 4;
// MPEG-4 Visual has no constant-quality mode of its own; a fixed quantiser
// (2 best, 31 worst) does the same.
const int kMpeg4Quantiser = 3;

// What the file may still grow by: the free space of its disk, less what is
// written but still in the output buffer, and what a file-size limit on this
// process leaves it. size: the file's size with what is in the buffer.
// -1: no limit known.
long long roomLeft(const std::string& path, unsigned long long size, unsigned long long buffered)
{
    long long room = -1;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    struct statvfs fs {};
    if (!error && statvfs(folder.c_str(), &fs) == 0)
        room = std::max(0LL, static_cast<long long>(fs.f_bavail * fs.f_frsize) - static_cast<long long>(buffered));
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const long long left = limit.rlim_cur > size ? static_cast<long long>(limit.rlim_cur - size) : 0;
        room = room < 0 ? left : std::min(room, left);
    }
    return room;
}

// The index an MP4 file gets when it is completed: a few kilobytes, and for
// each frame its size, time, order and place (at most 32 bytes).
unsigned long long indexBytes(unsigned long long frames)
{
    return 64 * 1024 + 32 * frames;
}

const AVCodec* h264Encoder()
{
    return avcodec_find_encoder_by_name("libx264");
}

// The processors this thread may run on, up to kMaxThreads.
int encoderThreads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cpus = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    return std::clamp(cpus, 1, kMaxThreads);
}

}  // namespace

const char* Mp4File::codec()
{
    return h264Encoder() ? "avc1" : "mp4v";
}

Mp4File::Mp4File(const std::string& path, cv::Size size, PixelOrder order)
    : m_path(path)
    , m_size(size)
    , m_order(order)
{
}

Mp4File::~Mp4File()
{
    if (m_format)
        close();
    release();
}

std::unique_ptr<Mp4File> Mp4File::open(const std::string& path, cv::Size size, int fps, PixelOrder order)
{
    std::unique_ptr<Mp4File> file(new Mp4File(path, size, order));
    if (!file->start(std::max(1, fps))) {
        const bool made = file->m_format && file->m_format->pb;
        file->release();
        if (made)
            std::remove(path.c_str());  // nothing playable in it
        return nullptr;
    }
    return file;
}

bool Mp4File::start(int fps)
{
    // The encoder reports its settings and totals at the information level,
    // every file, on the program's error output; warnings and errors still show.
    if (av_log_get_level() > AV_LOG_WARNING)
        av_log_set_level(AV_LOG_WARNING);
    const int width = m_size.width + m_size.width % 2, height = m_size.height + m_size.height % 2;
    if (avformat_alloc_output_context2(&m_format, nullptr, "mp4", m_path.c_str()) < 0 || !m_format)
        return false;
    const AVCodec* h264 = h264Encoder();
    const AVCodec* codec = h264 ? h264 : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    // x264 takes pictures of at most 16384 a side, and when it refuses one
    // some of its memory is never freed: such sizes are refused here first.
    if (!codec || (h264 && std::max(width, height) > 16384))
        return false;
    m_stream = avformat_new_stream(m_format, nullptr);
    m_encoder = avcodec_alloc_context3(codec);
    m_picture = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_stream || !m_encoder || !m_picture || !m_packet)
        return false;

    m_encoder->width = width;
    m_encoder->height = height;
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->time_base = AVRational {1, fps};
    m_encoder->framerate = AVRational {fps, 1};
    // The colours as the conversion below makes them: studio range, the
    // standard-definition matrix. Said in the file so players undo them alike.
    m_encoder->color_range = AVCOL_RANGE_MPEG;
    m_encoder->colorspace = AVCOL_SPC_SMPTE170M;
    m_encoder->thread_count = encoderThreads();
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (h264) {
        av_dict_set(&options, "preset", kPreset, 0);
        av_dict_set(&options, "crf", kQuality, 0);
        av_dict_set(&options, "rc-lookahead", kLookahead, 0);
        m_encoder->max_b_frames = 0;
    } else {
        m_encoder->flags |= AV_CODEC_FLAG_QSCALE;
        m_encoder->global_quality = FF_QP2LAMBDA * kMpeg4Quantiser;
        // Its threads take a band of 16-pixel rows each.
        m_encoder->thread_count = std::min(m_encoder->thread_count, (height + 15) / 16);
    }
    const int opened = avcodec_open2(m_encoder, codec, &options);
    av_dict_free(&options);
    if (opened < 0 || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0)
        return false;
    m_stream->time_base = m_encoder->time_base;
    m_stream->avg_frame_rate = m_encoder->framerate;

    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = width;
    m_picture->height = height;
    if (av_frame_get_buffer(m_picture, 0) < 0)
        return false;
    // Studio-range YUV by the standard-definition matrix (the converter's
    // default), each chroma sample the mean of its two by two pixels.
    m_convert = sws_getContext(width, height, m_order == PixelOrder::RGB ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_BGR24, width, height,
                               AV_PIX_FMT_YUV420P, SWS_AREA | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!m_convert)
        return false;

    if (avio_open(&m_format->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (avformat_write_header(m_format, nullptr) < 0)
        return false;
    m_headerWritten = true;
    return true;
}

void Mp4File::release()
{
    sws_freeContext(m_convert);
    m_convert = nullptr;
    av_packet_free(&m_packet);
    av_frame_free(&m_picture);
    avcodec_free_context(&m_encoder);
    if (m_format) {
        avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    m_stream = nullptr;
}

// The encoder holds frames back, and a frame written is the file's for good:
// a frame is taken only while the disk has room for it, for the frames the
// encoder still holds and for the index that completes the file. Each frame
// is reckoned as large as the largest so far, half again the average, and at
// least 3 bits a pixel (an eighth of the raw frame, more than a camera's
// pictures take at this quality), so that a sudden change of scene does not
// outgrow the room kept. A full disk then still leaves a complete file.
bool Mp4File::roomForAnotherFrame() const
{
    const long long size = avio_tell(m_format->pb);
    if (size < 0)
        return false;
    const double average = m_packetsOut > 0 ? static_cast<double>(m_bytesOut) / static_cast<double>(m_packetsOut) : 0.0;
    const double frameBytes = std::max({1.5 * average, static_cast<double>(m_largest),
                                        static_cast<double>(m_size.width) * m_size.height * 3 / 8});
    const long long held = m_framesIn - m_packetsOut;
    const double need = static_cast<double>(held + 1) * frameBytes + static_cast<double>(indexBytes(m_framesIn + 1));
    const AVIOContext* out = m_format->pb;
    const auto buffered = static_cast<unsigned long long>(std::max(out->buf_ptr, out->buf_ptr_max) - out->buffer);
    const long long room = roomLeft(m_path, static_cast<unsigned long long>(size), buffered);
    return room < 0 || static_cast<double>(room) >= need;
}

// An odd size gets its extra column or row first, so that each chroma sample
// of the picture covers the same two by two pixels as in an even one.
void Mp4File::toPicture(const uint8_t* frame)
{
    const cv::Mat in(m_size, CV_8UC3, const_cast<uint8_t*>(frame), simscene::rowBytes24(m_size.width));
    const cv::Mat* even = &in;
    if (m_size.width % 2 || m_size.height % 2) {
        cv::copyMakeBorder(in, m_even, 0, m_size.height % 2, 0, m_size.width % 2, cv::BORDER_REPLICATE);
        even = &m_even;
    }
    const uint8_t* const data[1] = {even->data};
    const int stride[1] = {static_cast<int>(even->step)};
    sws_scale(m_convert, data, stride, 0, even->rows, m_picture->data, m_picture->linesize);
}

bool Mp4File::write(const uint8_t* frame, unsigned)
{
    if (!frame || !m_headerWritten || m_writeFailed || !roomForAnotherFrame())
        return false;
    // The encoder may still hold the last picture: a fresh one then.
    if (av_frame_make_writable(m_picture) < 0)
        return false;
    toPicture(frame);
    m_picture->pts = m_framesIn;
    if (!encode(m_picture)) {
        m_writeFailed = true;
        return false;
    }
    ++m_framesIn;
    return true;
}

bool Mp4File::encode(const AVFrame* picture)
{
    if (avcodec_send_frame(m_encoder, picture) < 0)
        return false;
    for (;;) {
        const int got = avcodec_receive_packet(m_encoder, m_packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        if (m_packet->duration == 0)
            m_packet->duration = 1;
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const auto bytes = static_cast<unsigned long long>(m_packet->size);
        // Takes the packet's data, failed or not.
        if (av_interleaved_write_frame(m_format, m_packet) < 0)
            return false;
        ++m_packetsOut;
        m_bytesOut += bytes;
        m_largest = std::max(m_largest, bytes);
    }
}

// A complete MP4 file carries its index (the top-level "moov" box); without
// it no player finds the frames. The frames the encoder still holds are
// written first: the room for them was kept.
bool Mp4File::close()
{
    if (!m_format)
        return false;
    bool complete = false;
    if (m_headerWritten) {
        const bool flushed = !m_writeFailed && encode(nullptr);
        const bool trailer = av_write_trailer(m_format) >= 0;
        const bool closed = avio_closep(&m_format->pb) >= 0;
        complete = flushed && trailer && closed;
    }
    release();
    return complete && hasIndex(m_path);
}

bool Mp4File::hasIndex(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t box[16];
    while (in.read(reinterpret_cast<char*>(box), 8)) {
        unsigned long long size = (static_cast<unsigned long long>(box[0]) << 24) | (box[1] << 16) | (box[2] << 8) | box[3];
        unsigned long long header = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (!in.read(reinterpret_cast<char*>(box + 8), 8))
                return false;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | box[i];
            header = 16;
        }
        if (std::memcmp(box + 4, "moov", 4) == 0)
            return size >= header;
        if (size < header)
            return false;  // 0 runs to the end of the file: no index after it
        in.seekg(static_cast<std::streamoff>(size - header), std::ios::cur);
    }
    return false;
}

}  // namespace simcam
