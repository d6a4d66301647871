#include "imagepro/liveedf/edfpro.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

CEdfPro::CEdfPro(eImageproEdfMethod method, EdfResultCallback resultCallback, EdfEventCallback eventCallback,
                 void* user, eImageproFormat format)
    : m_format(format)
    , m_resultCallback(resultCallback)
    , m_eventCallback(eventCallback)
    , m_user(user)
    , m_step(method)
{
}

CEdfPro::~CEdfPro()
{
    stopProcess();
}

bool CEdfPro::startProcess()
{
    if (m_worker.joinable())
        return false;
    m_running = true;
    try {
        m_worker = std::thread(&CEdfPro::sthreadProcess, this);
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void CEdfPro::stopProcess()
{
    {
        // Under the queue lock, so that a worker about to wait sees it.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_running = false;
    }
    m_queueChanged.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void CEdfPro::pushBack(void* data, int width, int height, int bits, int stride)
{
    if (!m_running || !data || width <= 0 || height <= 0)
        return;
    cv::Mat frame;
    try {
        // A copy of its own: the caller may reuse its buffer at once.
        frame = m_frames.copyIn(m_format, data, width, height, stride, true);
    } catch (const cv::Exception&) {
        ++m_dropped;  // a bad layout or no memory for the copy: lose this frame only
        return;
    } catch (const std::bad_alloc&) {
        ++m_dropped;
        return;
    }
    cv::Mat droppedFrame;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.size() >= kQueueLimit) {
            droppedFrame = std::move(m_queue.front());  // the result follows the newest frames
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(std::move(frame));
    }
    m_queueChanged.notify_one();
    m_frames.recycle(droppedFrame);
}

void CEdfPro::readData(void* dest, int rowBytes)
{
    if (!dest || rowBytes <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_resultMutex);
    if (m_result.empty())
        return;
    const size_t copyBytes = std::min(static_cast<size_t>(rowBytes), m_result.cols * m_result.elemSize());
    uchar* out = static_cast<uchar*>(dest);
    for (int y = 0; y < m_result.rows; ++y)
        std::memcpy(out + static_cast<size_t>(y) * rowBytes, m_result.ptr(y), copyBytes);
}

void CEdfPro::sthreadProcess(void* engine)
{
    CEdfPro* self = static_cast<CEdfPro*>(engine);
    try {
        self->threadProcess();
    } catch (...) {
        // Only a throwing event callback gets here; the worker just ends.
        self->m_running = false;
    }
}

void CEdfPro::threadProcess()
{
    do {
        cv::Mat frame;
        {
            // Woken by the next frame instead of polling, so a frame that
            // arrives at an idle worker is handled at once.
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return !m_queue.empty() || !m_running; });
            if (m_running && !m_queue.empty()) {  // a stop discards what is queued
                frame = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        if (frame.empty())
            continue;
        try {
            doEdfCallBack(frame);
            m_frames.recycle(frame);  // the next push copies into it
        } catch (const cv::Exception& e) {
            m_running = false;
            doEventCallBack(e.code == cv::Error::StsNoMem ? EDF_EVENT_OUT_OF_MEMORY : EDF_EVENT_ERROR);
        } catch (const std::bad_alloc&) {
            m_running = false;
            doEventCallBack(EDF_EVENT_OUT_OF_MEMORY);
        } catch (...) {
            m_running = false;
            doEventCallBack(EDF_EVENT_ERROR);
        }
    } while (m_running);
}

void CEdfPro::processBuffer(cv::Mat& frame)
{
    if (!frame.empty())
        doEdfCallBack(frame);
}

void CEdfPro::doEventCallBack(eImageproEdfEvent event)
{
    if (m_eventCallback)
        m_eventCallback(m_user, event);
}

void CEdfPro::doEdfCallBack(cv::Mat& frame)
{
    if (frame.empty())
        return;
    // Only this thread replaces the result, so it may look at it unlocked.
    cv::Mat published;
    if (m_result.empty()) {
        m_step.init(frame);
        published = outfmtmat(m_format, frame, true);
    } else {
        if (frame.size() != m_result.size()) {
            ++m_rejected;  // the accumulated state is of the run's first frame size
            return;
        }
        // Into the spare buffer when there is one: a fresh 4K picture costs
        // thousands of page faults every frame.
        cv::Mat output;
        std::swap(output, m_spare);
        m_step.process(frame, output);
        if (output.empty())
            return;  // a step without a fuser makes no picture
        published = outfmtmat(m_format, output, true);
        if (published.data != output.data && heldAlone(output))
            m_spare = output;  // converted for publishing: the step's picture is free again
    }
    cv::Mat replaced;
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        replaced = m_result;
        m_result = published;
    }
    // The result replaced is free once nobody else holds it (a caller of
    // readData copies it under the lock): the next frame fuses into it.
    if (m_spare.empty() && heldAlone(replaced))
        m_spare = replaced;
    if (m_resultCallback)
        m_resultCallback(m_user, 0, published.data, static_cast<int>(published.step), published.cols,
                         published.rows, published.type());
}

bool CEdfPro::sceneChanged(const cv::Mat& frame)
{
    if (frame.empty())
        return false;
    cv::Mat gray;
    if (frame.channels() > 1)
        cv::cvtColor(frame, gray, cv::COLOR_RGB2GRAY);
    else
        gray = frame.clone();
    if (m_sceneRef.empty() || m_sceneRef.size() != gray.size()) {
        m_sceneRef = gray;
        return true;
    }

    cv::Mat diff;
    cv::absdiff(gray, m_sceneRef, diff);
    const double m = cv::mean(diff)[0];
    double maxDiff = 0;
    cv::minMaxIdx(diff, nullptr, &maxDiff);
    // Keep only differences well above the average: a uniform change of
    // brightness is not a new scene.
    cv::threshold(diff, diff, m + 0.25 * (maxDiff - m) + 1.0, 0, cv::THRESH_TOZERO);
    cv::Mat sums;
    cv::integral(diff, sums, CV_32S);

    const int bw = gray.cols / 8, bh = gray.rows / 8;
    // Fewer than 64 pixels leave every block empty; the divisor only must not be 0.
    const int divisor = std::max(1, gray.rows * gray.cols / 64);
    int total = 0;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int x0 = c * bw, y0 = r * bh, x1 = x0 + bw, y1 = y0 + bh;
            const int blockSum = sums.at<int>(y1, x1) - sums.at<int>(y0, x1) - sums.at<int>(y1, x0)
                                 + sums.at<int>(y0, x0);
            total += blockSum / divisor;
            if (total > 2) {
                m_sceneRef = gray;
                return true;
            }
        }
    }
    return false;
}
