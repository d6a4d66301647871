/*
 * Runs a recording on an encoder thread that open starts and waits for through a promise, until
 * the buffers are made and the file is opened. Buffer indices move between m_free, the filling
 * count, m_waiting and the one being encoded, all under one mutex, and busy() is true while any
 * frame is in flight. A failed write or finish leads to complete(), which closes the file once and
 * takes the counts from it. settle and finish return copies of the counts read under the lock.
 */
#include "videorecorder.h"

#include "simcam/scene/picture.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace simcam {

VideoRecorder::VideoRecorder(size_t frameBytes)
    : m_frameBytes(frameBytes)
    , m_buffers(kBuffers)
{
}

VideoRecorder::~VideoRecorder()
{
    // A recorder dropped without finish still writes its waiting frames and joins the thread;
    // after an earlier finish the thread is no longer joinable and this only reads the counts.
    finish();
}

std::unique_ptr<VideoRecorder> VideoRecorder::open(const std::string& path, cv::Size size, int fps, PixelOrder order)
{
    if (size.width <= 0 || size.height <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::unique_ptr<VideoRecorder> recorder(
        new VideoRecorder(simscene::rowBytes24(size.width) * static_cast<size_t>(size.height)));
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    recorder->m_thread = std::thread(&VideoRecorder::run, recorder.get(), path, size, fps, order, &opened);
    // Blocks until run has made the buffers and tried the file; on failure run has already
    // returned, so the join ends at once, and errno is set after the recorder is destroyed so its
    // destruction cannot change it.
    if (!result.get()) {
        recorder->m_thread.join();
        const int error = recorder->m_openError;
        recorder.reset();
        errno = error;
        return nullptr;
    }
    return recorder;
}

void VideoRecorder::run(const std::string& path, cv::Size size, int fps, PixelOrder order, std::promise<bool>* opened)
{
    pthread_setname_np(pthread_self(), "simcam-encoder");
    // The buffers are made first, every page written once, so that no
    // hand-over waits for fresh memory (at 4K that cost the window thread far
    // more than the copy itself) and no file is made without them.
    try {
        for (Buffer& buffer : m_buffers)
            buffer.bytes.assign(m_frameBytes, 0);
        m_file = openVideoFile(path, size, fps, order);
        m_openError = m_file ? 0 : errno;
    } catch (const std::exception&) {
        m_file = nullptr;  // no memory for the buffers, or the encoder refused the size
        m_openError = ENOMEM;
    }
    // Free buffers exist only for an opened file, and they are in place before set_value lets open
    // return and push begin.
    for (size_t i = 0; m_file && i < m_buffers.size(); ++i)
        m_free.push_back(i);
    opened->set_value(m_file != nullptr);
    if (!m_file)
        return;

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The loop leaves only when closing and nothing waits, so finish drains every queued frame
        // first.
        m_wake.wait(lock, [this] { return !m_waiting.empty() || m_closing; });
        if (m_waiting.empty())
            break;
        const size_t index = m_waiting.front();
        m_waiting.pop_front();
        // After a failure, waiting frames go back to the free list unencoded and count as dropped.
        if (m_counts.failed) {
            ++m_counts.dropped;
        } else {
            // m_encoding keeps busy() true while the lock is released for the write, so settle
            // cannot return in the middle of it.
            m_encoding = true;
            lock.unlock();
            bool written = false;
            try {
                written = m_file->write(m_buffers[index].bytes.data(), m_buffers[index].ms);
            } catch (const std::exception&) {
            }
            // Called before the lock is taken again, because complete() takes the same
            // non-recursive mutex at its end.
            if (!written)
                complete();  // what the file holds is for good now, and counted
            lock.lock();
            m_encoding = false;
            if (written)
                ++m_counts.written;
            else
                m_counts.failed = true;
        }
        m_free.push_back(index);
        m_settled.notify_all();
    }
    lock.unlock();
    complete();
}

void VideoRecorder::complete()
{
    // A failed write and the end of run both call this; the flag makes the second call do nothing.
    if (m_completed)
        return;
    bool closed = false;
    try {
        closed = m_file->close();
    } catch (const std::exception&) {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_completed = true;
    // From here written is what the file holds, not how many writes succeeded.
    m_counts.written = m_file->frames();
    m_counts.failed = m_counts.failed || !closed;
    m_counts.error = m_file->error();
}

bool VideoRecorder::push(const uint8_t* frame, unsigned ms)
{
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The index is taken under the lock and m_filling keeps busy() true, so the copy below can
        // run unlocked. With no free buffer the oldest waiting frame is overwritten; with every
        // buffer being filled or encoded the new frame is dropped, yet push still returns true.
        if (m_counts.failed || m_closing)
            return false;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else if (!m_waiting.empty()) {
            index = m_waiting.front();  // the encoder fell behind: the oldest waiting frame gives way
            m_waiting.pop_front();
            ++m_counts.dropped;
        } else {
            ++m_counts.dropped;  // every buffer is being filled or encoded
            return true;
        }
        ++m_filling;
    }
    Buffer& buffer = m_buffers[index];
    std::memcpy(buffer.bytes.data(), frame, m_frameBytes);
    buffer.ms = ms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_filling;
        m_waiting.push_back(index);
    }
    m_wake.notify_one();
    m_settled.notify_all();
    return true;
}

VideoRecorder::Counts VideoRecorder::settle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns once no frame is being filled, waiting or encoded.
    m_settled.wait(lock, [this] { return !busy(); });
    return m_counts;
}

VideoRecorder::Counts VideoRecorder::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so run's wait predicate sees it; push refuses from now on.
        m_closing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

}  // namespace simcam
