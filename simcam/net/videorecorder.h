// A recording on a thread of its own, as a camera library's writer runs it:
// push() copies the frame into a small set of buffers, made when the file
// opens, and returns at once; the encoder thread writes the waiting frames in
// order. When the encoder falls behind, the oldest waiting frame gives way to
// the new one and counts as dropped, so the recording never holds more than
// kBuffers frames. After a failed write the file takes no more frames: it is
// completed at once with what it holds, those still waiting are dropped and
// push() refuses.
//
// Threads: push() and settle() may come from any thread; finish() (or the
// destructor) once, after the last push. The encoder thread opens the file;
// the file sets the encoder's own threads (see Mp4File).
#ifndef KELVRIX_SIMCAM_VIDEORECORDER_H
#define KELVRIX_SIMCAM_VIDEORECORDER_H

#include "videofile.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace simcam {

class VideoRecorder {
public:
    // One being encoded, the others waiting or being filled.
    static const int kBuffers = 4;

    struct Counts {
        unsigned written = 0;  // frames the file took; once it is completed, the frames it holds
        unsigned dropped = 0;  // frames that gave way to newer ones, or waited when a write failed
        bool failed = false;   // a write, or completing the file, failed; the file takes no more frames
        int error = 0;         // the system's error number of that failure, when it has one
    };

    // Null when the file cannot be opened (see openVideoFile), with errno set as it says.
    static std::unique_ptr<VideoRecorder> open(const std::string& path, cv::Size size, int fps, PixelOrder order);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Hands a frame (24-bit, rows padded to 4 bytes, of the opened size) to
    // the encoder; false once a write has failed or the file is closing.
    bool push(const uint8_t* frame, unsigned ms);
    // Waits until every frame handed over so far is written or dropped.
    Counts settle();
    // Writes what is waiting, completes the file and ends the encoder thread;
    // the counts of the completed file.
    Counts finish();

private:
    struct Buffer {
        std::vector<uint8_t> bytes;
        unsigned ms = 0;
    };

    explicit VideoRecorder(size_t frameBytes);
    void run(const std::string& path, cv::Size size, int fps, PixelOrder order, std::promise<bool>* opened);
    bool busy() const { return m_encoding || m_filling > 0 || !m_waiting.empty(); }
    // Completes the file (encoder thread, without the lock); its counts then.
    void complete();

    const size_t m_frameBytes;
    std::unique_ptr<VideoFile> m_file;  // the encoder thread's alone once open
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // frames waiting, or closing
    std::condition_variable m_settled;  // a frame written or dropped
    std::vector<Buffer> m_buffers;
    std::vector<size_t> m_free;
    std::deque<size_t> m_waiting;
    int m_filling = 0;
    bool m_encoding = false;
    bool m_closing = false;
    bool m_completed = false;  // the file is completed
    int m_openError = 0;       // errno of a file that did not open
    Counts m_counts;
};

}  // namespace simcam

#endif
