// What the UVC tests share: the simulated UVC cameras reset to a known set on
// a still stage, their request log, and a frame collector for the capture
// callback.
#ifndef KELVRIX_TESTS_UVCFIXTURE_H
#define KELVRIX_TESTS_UVCFIXTURE_H

#include "camera/uvc/uvcframedecoder.h"
#include "simcam/uvc/uvchub.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace uvctest {

constexpr uint32_t kSeed = 7;

inline simscene::Motion stillStage()
{
    simscene::Motion m;
    m.path = simscene::Motion::Path::Still;
    m.speed = 0;
    return m;
}

// The capture node of the n-th camera attached since the last reset (from 0).
inline std::string captureNode(int n)
{
    std::vector<std::string> capture;
    for (const uvcsys::VideoNode& v : simuvc::UvcHub::instance().nodes())
        capture.push_back(v.node);
    // Each camera has its capture node, then its metadata node.
    return capture.at(static_cast<size_t>(2 * n));
}

class UvcTest : public ::testing::Test {
protected:
    simuvc::UvcHub& hub = simuvc::UvcHub::instance();

    void useCameras(const std::vector<std::string>& models, bool manualClock = true)
    {
        hub.reset(kSeed, stillStage(), models);
        hub.setManualClock(manualClock);
        hub.takeChanges();
    }
    void TearDown() override { hub.reset(kSeed, stillStage(), {}); }

    // The requests of one kind, in order.
    std::vector<simuvc::Request> requests(const std::string& call) const
    {
        std::vector<simuvc::Request> out;
        for (const simuvc::Request& r : hub.requests())
            if (r.call == call)
                out.push_back(r);
        return out;
    }
};

// Frames the capture callback delivered, kept for the test thread.
class FrameCollector {
public:
    static void callback(void* context, int w, int h, void* rgb) { static_cast<FrameCollector*>(context)->add(w, h, rgb); }
    // A buffer of the collector's for the capture to decode into (capture thread).
    static unsigned char* buffer(void* context, int w, int h)
    {
        auto& own = static_cast<FrameCollector*>(context)->m_buffer;
        own.resize(UvcFrameDecoder::rowBytes(w) * static_cast<size_t>(h));
        return own.data();
    }

    // Waits until `count` frames arrived in all; false after a generous deadline.
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return m_frames.size() >= count; });
    }
    struct Frame {
        int width;
        int height;
        std::vector<uint8_t> rgb;
        bool inBuffer;  // came in the collector's buffer
    };
    Frame frame(size_t i)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.at(i);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }
    // While held, the callback does not return (the capture thread waits in it).
    void hold(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = on;
        m_arrived.notify_all();
    }

private:
    void add(int w, int h, void* rgb)
    {
        const size_t row = UvcFrameDecoder::rowBytes(w);
        const auto* p = static_cast<const uint8_t*>(rgb);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_frames.push_back({w, h, std::vector<uint8_t>(p, p + row * static_cast<size_t>(h)), p == m_buffer.data()});
        m_arrived.notify_all();
        m_arrived.wait(lock, [&] { return !m_hold; });
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Frame> m_frames;
    bool m_hold = false;
    std::vector<uint8_t> m_buffer;  // the capture thread's
};

// The warnings of the UVC back end (kelvrix.camera.uvc, kelvrix.platform)
// while it lives.
class UvcWarnings {
public:
    UvcWarnings()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&UvcWarnings::handle);
    }
    ~UvcWarnings() { qInstallMessageHandler(m_previous); }
    UvcWarnings(const UvcWarnings&) = delete;
    UvcWarnings& operator=(const UvcWarnings&) = delete;
    static QStringList& lines()
    {
        static QStringList seen;
        return seen;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        const QByteArray category = context.category ? context.category : "";
        if (type == QtWarningMsg && (category == "kelvrix.camera.uvc" || category == "kelvrix.platform"))
            lines() << text;
    }
    QtMessageHandler m_previous = nullptr;
};

}  // namespace uvctest

#endif
