/*
 * Opens a video file, picks its best video stream and decodes every packet of it, recording each
 * frame's time in milliseconds from the first frame decoded. Each library object is owned by a
 * unique_ptr with a small deleter, so any early return frees what was made so far, and PlayedVideo
 * comes back with opened false.
 */
#include "videoprobe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace {
// The library's free functions take the pointer's address and null it; the deleters pass the
// address of their own copy.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct DecoderFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
}  // namespace

PlayedVideo playVideo(const std::string& path)
{
    PlayedVideo played;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return played;
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return played;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return played;
    const AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, DecoderFree> decoder(avcodec_alloc_context3(codec));
    if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return played;
    played.opened = true;
    played.width = stream->codecpar->width;
    played.height = stream->codecpar->height;
    // With a time base of 1/90000, one tick is 1000/90000 ≈ 0.0111 ms, so frames 3003 ticks apart
    // are about 33.4 ms apart.
    const double msPerTick = 1000.0 * av_q2d(stream->time_base);
    // lengthMs stays 0 when the stream gives no positive duration.
    if (stream->duration > 0)
        played.lengthMs = static_cast<double>(stream->duration) * msPerTick;
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    long long first = AV_NOPTS_VALUE;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            const long long pts = frame->best_effort_timestamp;
            if (first == AV_NOPTS_VALUE)
                first = pts;
            played.times.push_back(static_cast<double>(pts - first) * msPerTick);
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    // A null packet flushes the decoder, so frames it still held back are drained too.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return played;
}
