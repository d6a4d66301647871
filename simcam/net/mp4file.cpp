#include "mp4file.h"

#include "simcam/scene/picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
// Media time in a fragment: what a stop that cannot complete the file may lose.
const long long kFragmentMs = 1000;
// Frame times are milliseconds (see MediaClock).
const AVRational kMilliseconds {1, 1000};
// The output buffer; each fragment is flushed out of it onto the disk.
const int kOutputBuffer = 64 * 1024;

// What the file may still grow by: the free space of its disk, and what a
// file-size limit on this process leaves it; with the error a write beyond it
// meets. size: the file's size. bytes -1: no limit known.
struct Room {
    long long bytes = -1;
    int error = 0;
};

Room roomLeft(int fd, unsigned long long size)
{
    Room room;
    struct statvfs fs {};
    if (fstatvfs(fd, &fs) == 0)
        room = {static_cast<long long>(fs.f_bavail * fs.f_frsize), ENOSPC};
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const long long left = limit.rlim_cur > size ? static_cast<long long>(limit.rlim_cur - size) : 0;
        if (room.bytes < 0 || left < room.bytes)
            room = {left, EFBIG};
    }
    return room;
}

// The index of frames not yet on the disk, in their fragments and in the
// table of fragments that completes the file: a few kilobytes, and for each
// frame its size, time and flags (at most 32 bytes).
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

Mp4File::Mp4File(const std::string& path, cv::Size size, int fps, PixelOrder order)
    : m_path(path)
    , m_size(size)
    , m_fps(fps)
    , m_order(order)
    , m_clock(fps)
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
    std::unique_ptr<Mp4File> file(new Mp4File(path, size, std::max(1, fps), order));
    if (!file->start()) {
        if (file->m_fd >= 0)
            removeOpenFile(file->m_fd);  // nothing playable in it
        file->release();
        errno = file->m_error;
        return nullptr;
    }
    return file;
}

bool Mp4File::start()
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
    m_held = av_packet_alloc();
    if (!m_stream || !m_encoder || !m_picture || !m_packet || !m_held)
        return false;

    m_encoder->width = width;
    m_encoder->height = height;
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // The rate is the camera's nominal one, for the encoder's planning; the
    // frames' times are their own.
    m_encoder->time_base = kMilliseconds;
    m_encoder->framerate = AVRational {m_fps, 1};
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

    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kOutputBuffer));
    m_format->pb = buffer ? avio_alloc_context(buffer, kOutputBuffer, 1, this, nullptr, &Mp4File::writeOut, &Mp4File::seekOut)
                          : nullptr;
    if (!m_format->pb) {
        av_free(buffer);
        return false;
    }
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // An empty index first; fragments only where writeFragment puts them.
    AVDictionary* muxing = nullptr;
    av_dict_set(&muxing, "movflags", "empty_moov+frag_custom+default_base_moof", 0);
    const int header = avformat_write_header(m_format, &muxing);
    av_dict_free(&muxing);
    if (header < 0)
        return false;
    if (!flushWhole())
        return false;
    m_headerWritten = true;
    return true;
}

// Every byte goes out, or the write fails with the system's reason.
int Mp4File::writeOut(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<Mp4File*>(opaque);
    if (writeAll(self->m_fd, data, static_cast<size_t>(size)))
        return size;
    const int error = errno;
    if (!self->m_error)
        self->m_error = error;
    return AVERROR(error);
}

int64_t Mp4File::seekOut(void* opaque, int64_t offset, int whence)
{
    const int fd = static_cast<Mp4File*>(opaque)->m_fd;
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

void Mp4File::release()
{
    sws_freeContext(m_convert);
    m_convert = nullptr;
    av_packet_free(&m_packet);
    av_packet_free(&m_held);
    av_frame_free(&m_picture);
    avcodec_free_context(&m_encoder);
    if (m_format) {
        if (m_format->pb) {
            av_freep(&m_format->pb->buffer);
            avio_context_free(&m_format->pb);
        }
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    m_stream = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// The encoder and the muxer hold frames back until a fragment is written: a
// frame is taken only while the disk has room for it, for the frames held
// and for their index. Each frame is reckoned as large as the largest so far,
// half again the average, and at least 3 bits a pixel (an eighth of the raw
// frame, more than a camera's pictures take at this quality), so that a
// sudden change of scene does not outgrow the room kept. A disk that this
// file fills then still leaves it complete.
int Mp4File::lackOfRoom() const
{
    const double average = m_packetsOut > 0 ? static_cast<double>(m_bytesOut) / static_cast<double>(m_packetsOut) : 0.0;
    const double frameBytes = std::max({1.5 * average, static_cast<double>(m_largest),
                                        static_cast<double>(m_size.width) * m_size.height * 3 / 8});
    const long long inEncoder = m_framesIn - m_packetsOut;
    const double need = static_cast<double>(m_pending) + static_cast<double>(inEncoder + 1) * frameBytes
                        + static_cast<double>(indexBytes(static_cast<unsigned long long>(m_framesIn - m_framesOnDisk + 1)));
    const Room room = roomLeft(m_fd, static_cast<unsigned long long>(m_wholeEnd));
    return room.bytes < 0 || static_cast<double>(room.bytes) >= need ? 0 : room.error;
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

bool Mp4File::write(const uint8_t* frame, unsigned ms)
{
    if (!frame || !m_headerWritten || m_writeFailed)
        return false;
    if (const int lack = lackOfRoom()) {
        m_error = m_error ? m_error : lack;
        return false;
    }
    // The encoder may still hold the last picture: a fresh one then.
    if (av_frame_make_writable(m_picture) < 0)
        return false;
    toPicture(frame);
    m_picture->pts = m_clock.next(ms);
    if (!encode(m_picture)) {
        m_writeFailed = true;
        cutToWholeFragments();
        return false;
    }
    ++m_framesIn;
    return true;
}

// Frames come out in their order (no B-frames). Each one is held until the
// next comes, so that it lasts until that one: a fragment's time then runs
// on exactly where the one before it ended.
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
        if (m_held->data) {
            m_held->duration = std::max<int64_t>(1, m_packet->pts - m_held->pts);
            if (!mux(m_held))
                return false;
            if (m_packet->pts - m_fragmentStart >= kFragmentMs && !writeFragment())
                return false;
        }
        av_packet_move_ref(m_held, m_packet);
    }
}

// The last frame lasts as long as the one before it.
bool Mp4File::muxLast()
{
    if (!m_held->data)
        return true;
    m_held->duration = m_lastDuration > 0 ? m_lastDuration : m_clock.period();
    return mux(m_held);
}

bool Mp4File::mux(AVPacket* packet)
{
    const long long pts = packet->pts;
    m_lastDuration = packet->duration;
    av_packet_rescale_ts(packet, m_encoder->time_base, m_stream->time_base);
    packet->stream_index = m_stream->index;
    const auto bytes = static_cast<unsigned long long>(packet->size);
    // One stream: nothing to interleave. The muxer holds the frame until the fragment is written.
    const int muxed = av_write_frame(m_format, packet);
    av_packet_unref(packet);
    if (muxed < 0)
        return false;
    if (m_fragmentStart < 0)
        m_fragmentStart = pts;
    ++m_packetsOut;
    m_pending += bytes;
    m_bytesOut += bytes;
    m_largest = std::max(m_largest, bytes);
    return true;
}

bool Mp4File::flushWhole()
{
    avio_flush(m_format->pb);
    if (m_format->pb->error < 0)
        return false;
    m_wholeEnd = avio_tell(m_format->pb);
    return true;
}

bool Mp4File::writeFragment()
{
    if (m_fragmentStart < 0)
        return true;
    if (av_write_frame(m_format, nullptr) < 0)
        return false;
    if (!flushWhole())
        return false;
    // On the disk before the next one starts, so that a power cut keeps it too.
    if (fdatasync(m_fd) != 0) {
        m_error = m_error ? m_error : errno;
        return false;
    }
    m_framesOnDisk = m_packetsOut;
    m_fragmentStart = -1;
    m_pending = 0;
    return true;
}

void Mp4File::cutToWholeFragments()
{
    if (m_fd >= 0 && ftruncate(m_fd, static_cast<off_t>(m_wholeEnd)) != 0 && !m_error)
        m_error = errno;
}

// The frames the encoder still holds and the last fragment go out first (the
// room for them was kept), then the table of fragments, which players use to
// seek and need not have: when only the table fails, the file is cut back to
// its fragments. A file without a frame is no video and is removed.
bool Mp4File::close()
{
    if (!m_format)
        return false;
    bool complete = false;
    if (m_headerWritten && !m_writeFailed) {
        if (encode(nullptr) && muxLast() && writeFragment()) {
            const bool trailer = av_write_trailer(m_format) >= 0;
            avio_flush(m_format->pb);
            complete = trailer && m_format->pb->error >= 0 && fdatasync(m_fd) == 0;
        }
        if (!complete) {
            m_writeFailed = true;
            cutToWholeFragments();
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && m_framesOnDisk == 0)
        removeOpenFile(fd);
    if (fd >= 0 && ::close(fd) != 0) {
        complete = false;
        m_error = m_error ? m_error : errno;
    }
    release();
    return complete;
}

}  // namespace simcam
