// MP4 written through libavformat and libavcodec: H.264 when the x264
// encoder is there, else MPEG-4 Visual. The encoder is set up for live
// recording: a fast preset, constant quality, a short lookahead and a few
// threads, so its speed and memory stay within what a recording can spend.
// H.264 pictures need even sizes, so an odd width or height gets one more
// column or row, a copy of the last.
//
// The file is fragmented: an empty index first, then a fragment (its own
// small index and its frames) about every second, each on the disk (synced)
// before the next one starts. Whatever stops the recording (a disk that
// another program fills, an unplugged camera, a crash, a power cut), every
// fragment written before plays; a fragment cut short by a failed write is
// cut off the file. Frames are also refused while the disk or the process's
// file-size limit lacks room for them (see lackOfRoom), so a disk that this
// file fills still completes it. Each frame's time is its capture time (see
// MediaClock). A file completed without a frame is removed.
#ifndef KELVRIX_SIMCAM_MP4FILE_H
#define KELVRIX_SIMCAM_MP4FILE_H

#include "videofile.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace simcam {

class Mp4File : public VideoFile {
public:
    static std::unique_ptr<Mp4File> open(const std::string& path, cv::Size size, int fps, PixelOrder order);
    // The codec new files get: "avc1" (H.264) or "mp4v".
    static const char* codec();

    ~Mp4File() override;
    Mp4File(const Mp4File&) = delete;
    Mp4File& operator=(const Mp4File&) = delete;

    bool write(const uint8_t* frame, unsigned ms) override;
    // False when a write failed on the way or now; the file then ends after
    // its last whole fragment.
    bool close() override;
    unsigned frames() const override { return static_cast<unsigned>(m_framesOnDisk); }
    int error() const override { return m_error; }

private:
    Mp4File(const std::string& path, cv::Size size, int fps, PixelOrder order);
    bool start();
    // 0 while there is room for another frame, else the error a write
    // beyond the room would meet (ENOSPC, or EFBIG for the size limit).
    int lackOfRoom() const;
    void toPicture(const uint8_t* frame);
    // Hands a picture (null: the end) to the encoder and gives what it gives back to the muxer.
    bool encode(const AVFrame* picture);
    // Gives a compressed frame to the muxer; false when that failed.
    bool mux(AVPacket* packet);
    bool muxLast();
    // Writes the frames the muxer holds as one fragment and puts it on the
    // disk; false when that failed.
    bool writeFragment();
    // Flushes what the muxer wrote and notes the file's end as whole; false
    // when a write failed.
    bool flushWhole();
    // After a failed write: the file ends after its last whole fragment.
    void cutToWholeFragments();
    void release();
    // The output's write and seek, straight to the file (see Mp4File.cpp).
    static int writeOut(void* opaque, uint8_t* data, int size);
    static int64_t seekOut(void* opaque, int64_t offset, int whence);

    std::string m_path;
    cv::Size m_size;
    int m_fps;
    PixelOrder m_order;
    MediaClock m_clock;
    int m_fd = -1;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_picture = nullptr;
    AVPacket* m_packet = nullptr;
    AVPacket* m_held = nullptr;  // the last compressed frame, until the next one says how long it lasts
    SwsContext* m_convert = nullptr;
    cv::Mat m_even;  // an odd-sized frame with its extra column or row
    bool m_headerWritten = false;
    bool m_writeFailed = false;
    int m_error = 0;                    // errno of the first write that failed
    long long m_framesIn = 0;           // pictures handed to the encoder
    long long m_packetsOut = 0;         // compressed frames handed to the muxer
    long long m_framesOnDisk = 0;       // those of them in whole fragments on the disk
    long long m_lastDuration = 0;       // how long the last frame given to the muxer lasts
    long long m_fragmentStart = -1;     // media time of the first frame the muxer holds; -1: none
    unsigned long long m_pending = 0;   // bytes of the frames the muxer holds
    long long m_wholeEnd = 0;           // file size after the last whole fragment
    unsigned long long m_bytesOut = 0;  // bytes of the compressed frames
    unsigned long long m_largest = 0;   // the largest of them
};

}  // namespace simcam

#endif
