// The engine as the camera drives it: the queue, the published result,
// readData, the error events, shutdown and degenerate input.
#include "edftestutil.h"
#include "imagepro/liveedf/edfpro.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct Engine {
    edftest::Recorder rec;
    std::unique_ptr<CEdfPro> edf;

    explicit Engine(int method = 0, int format = 0)
        : edf(std::make_unique<CEdfPro>(eImageproEdfMethod(method), &edftest::Recorder::onResult,
                                        &edftest::Recorder::onEvent, &rec, eImageproFormat(format)))
    {
    }
};

// Holds the worker inside its first result callback until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, open = false;

    void block()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(EdfPro, FirstFrameIsPublishedUnchangedAndUnpadded)
{
    Engine e;
    ASSERT_TRUE(e.edf->startProcess());
    const cv::Mat frame = edftest::texture(cv::Size(641, 40), 1);  // odd width: padded camera rows
    edftest::pushPadded(*e.edf, frame);
    ASSERT_TRUE(e.rec.waitResults(1));
    EXPECT_EQ(cv::norm(e.rec.last(), frame, cv::NORM_INF), 0.0);
    EXPECT_EQ(e.rec.lastStride(), 641 * 3);
    EXPECT_EQ(e.rec.last().type(), CV_8UC3);
    EXPECT_EQ(e.rec.codes.front(), 0);
}

TEST(EdfPro, AResultStaysIntactUntilTheNextReplacesIt)
{
    // The engine fuses into the picture of a result already replaced: the
    // one the camera was handed last must not change while the next frame
    // is fused, whether the result shares the fused picture (24-bit) or is
    // converted from it (32-bit).
    struct Seen {
        const uchar* data = nullptr;
        cv::Mat copy;
        int results = 0, damaged = 0;

        static void onResult(void* user, int, void* data, int stride, int width, int height, int type)
        {
            Seen* self = static_cast<Seen*>(user);
            if (self->data) {
                const cv::Mat before(self->copy.size(), self->copy.type(), const_cast<uchar*>(self->data),
                                     self->copy.step);
                if (cv::norm(before, self->copy, cv::NORM_INF) != 0.0)
                    ++self->damaged;
            }
            self->data = static_cast<const uchar*>(data);
            self->copy = cv::Mat(height, width, type, data, static_cast<size_t>(stride)).clone();
            ++self->results;
        }
    };
    for (int format : {0, 2}) {
        Seen seen;
        CEdfPro edf(EDF_METHOD_PYRAMID_MAX, &Seen::onResult, nullptr, &seen, eImageproFormat(format));
        for (int seed = 0; seed < 6; ++seed) {
            cv::Mat frame = edftest::texture(cv::Size(96, 64), seed);
            edf.processBuffer(frame);
        }
        EXPECT_EQ(seen.results, 6) << "format " << format;
        EXPECT_EQ(seen.damaged, 0) << "format " << format;
    }
}

TEST(EdfPro, ReadDataCopiesExactlyTheRowsAsked)
{
    const int w = 774, h = 31;  // 2322 bytes a row, 2324 in the camera's padded buffer
    const int stride = w * 3;
    Engine e;
    std::vector<uchar> dest(static_cast<size_t>(stride) * h + 64, 0x5A);
    e.edf->readData(dest.data(), stride);  // no result yet
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 0x5A), static_cast<long>(dest.size()));

    ASSERT_TRUE(e.edf->startProcess());
    const cv::Mat frame = edftest::texture(cv::Size(w, h), 2);
    edftest::pushPadded(*e.edf, frame);
    ASSERT_TRUE(e.rec.waitResults(1));

    e.edf->readData(dest.data(), stride);
    EXPECT_EQ(cv::norm(cv::Mat(h, w, CV_8UC3, dest.data()), frame, cv::NORM_INF), 0.0);
    for (size_t i = static_cast<size_t>(stride) * h; i < dest.size(); ++i)
        ASSERT_EQ(dest[i], 0x5A) << "written past height x stride at " << i;

    // A shorter row length copies the start of each row, rows that far apart.
    std::vector<uchar> narrow(static_cast<size_t>(30) * h + 16, 0x5A);
    e.edf->readData(narrow.data(), 30);
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(narrow.data() + y * 30, frame.ptr(y), 30), 0) << "row " << y;
    EXPECT_EQ(narrow[30 * h], 0x5A);

    // A row length past the result's own copies only what a row has.
    std::vector<uchar> wide(static_cast<size_t>(stride + 8) * h, 0x5A);
    e.edf->readData(wide.data(), stride + 8);
    EXPECT_EQ(std::memcmp(wide.data() + stride + 8, frame.ptr(1), stride), 0);
    EXPECT_EQ(wide[stride], 0x5A);
}

TEST(EdfPro, FramesAreIgnoredUnlessRunning)
{
    Engine e;
    const cv::Mat frame = edftest::texture(cv::Size(64, 48), 3);
    edftest::pushPadded(*e.edf, frame);  // before the start
    ASSERT_TRUE(e.edf->startProcess());
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(e.rec.results(), 0);

    edftest::pushPadded(*e.edf, frame);
    ASSERT_TRUE(e.rec.waitResults(1));
    e.edf->stopProcess();
    edftest::pushPadded(*e.edf, frame);  // after the stop
    EXPECT_EQ(e.rec.results(), 1);
    EXPECT_EQ(e.edf->droppedFrames(), 0);
}

TEST(EdfPro, QueueKeepsTheNewestThreeFrames)
{
    Engine e;
    Gate gate;
    std::atomic<int> calls{0};
    e.rec.onEachResult = [&] {
        if (calls++ == 0)
            gate.block();
    };
    ASSERT_TRUE(e.edf->startProcess());
    const cv::Size size(160, 120);
    edftest::pushPadded(*e.edf, cv::Mat(size, CV_8UC3, cv::Scalar::all(10)));
    gate.waitEntered();  // frame 1 is in the worker
    // Frame 2 is by far the brightest: with the larger base winning, any
    // trace of it would show in the final result.
    for (int v : {200, 30, 40, 50})
        edftest::pushPadded(*e.edf, cv::Mat(size, CV_8UC3, cv::Scalar::all(v)));
    EXPECT_EQ(e.edf->droppedFrames(), 1);
    gate.release();

    ASSERT_TRUE(e.rec.waitResults(4));
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(e.rec.results(), 4);
    EXPECT_LT(cv::mean(e.rec.last())[0], 60.0);
}

TEST(EdfPro, ErrorsInTheStepEndTheRunWithOneEvent)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        int event;
    };
    const std::vector<Case> cases = {
        {"out of memory", [] { throw cv::Exception(cv::Error::StsNoMem, "no memory", "step", "", 0); }, 2},
        {"allocation", [] { throw std::bad_alloc(); }, 2},
        {"image library", [] { throw cv::Exception(cv::Error::StsBadArg, "bad", "step", "", 0); }, 1},
        {"standard", [] { throw std::runtime_error("broken"); }, 1},
        {"other", [] { throw 42; }, 1},
    };
    for (const Case& c : cases) {
        Engine e;
        std::atomic<int> calls{0};
        e.rec.onEachResult = [&] {
            if (calls++ == 1)
                c.fail();
        };
        ASSERT_TRUE(e.edf->startProcess());
        const cv::Mat first = edftest::texture(cv::Size(120, 90), 4);
        edftest::pushPadded(*e.edf, first);
        ASSERT_TRUE(e.rec.waitResults(1)) << c.name;
        edftest::pushPadded(*e.edf, edftest::texture(cv::Size(120, 90), 5));
        ASSERT_TRUE(e.rec.waitEvents(1)) << c.name;

        edftest::pushPadded(*e.edf, first);  // ignored after the error
        std::this_thread::sleep_for(60ms);
        EXPECT_EQ(e.rec.events(), std::vector<int>{c.event}) << c.name;
        EXPECT_EQ(e.rec.results(), 1) << c.name;
        // The reader still gets the last result published before the error:
        // the second frame's, whose callback failed.
        std::vector<uchar> dest(120 * 90 * 3);
        e.edf->readData(dest.data(), 120 * 3);
        EXPECT_GT(cv::norm(cv::Mat(90, 120, CV_8UC3, dest.data()), first, cv::NORM_INF), 0.0) << c.name;
    }
}

TEST(EdfPro, DestructorReturnsWithFramesQueued)
{
    Engine e;
    Gate gate;
    e.rec.onEachResult = [&] { gate.block(); };
    ASSERT_TRUE(e.edf->startProcess());
    const cv::Mat frame = edftest::texture(cv::Size(200, 150), 6);
    edftest::pushPadded(*e.edf, frame);
    gate.waitEntered();
    for (int i = 0; i < 3; ++i)
        edftest::pushPadded(*e.edf, frame);
    std::thread opener([&] {
        std::this_thread::sleep_for(200ms);
        gate.release();
    });
    e.edf.reset();  // returns once the frame in progress is done
    opener.join();
    EXPECT_EQ(e.rec.results(), 1);
}

TEST(EdfPro, FramesOfAnotherSizeAreSkipped)
{
    Engine e;
    ASSERT_TRUE(e.edf->startProcess());
    const cv::Mat frame = edftest::texture(cv::Size(96, 64), 7);
    edftest::pushPadded(*e.edf, frame);
    ASSERT_TRUE(e.rec.waitResults(1));
    edftest::pushPadded(*e.edf, edftest::texture(cv::Size(64, 96), 7));
    edftest::pushPadded(*e.edf, frame);
    ASSERT_TRUE(e.rec.waitResults(2));
    EXPECT_EQ(e.edf->rejectedFrames(), 1);
    EXPECT_TRUE(e.rec.events().empty());
    EXPECT_EQ(e.rec.last().size(), frame.size());
}

TEST(EdfPro, DegenerateFramesNeitherCrashNorHang)
{
    const cv::Size sizes[] = {{1, 1}, {2, 3}, {7, 5}, {33, 1}, {1, 40}, {99, 101}};
    for (int method : {0, 1, 2, 7}) {
        for (const cv::Size& size : sizes) {
            Engine e(method);
            ASSERT_TRUE(e.edf->startProcess());
            // One frame after the other, so none is dropped from the queue.
            const int frames = method == 7 ? 1 : 3;
            for (int i = 0; i < frames; ++i) {
                edftest::pushPadded(*e.edf, edftest::texture(size, i));
                ASSERT_TRUE(e.rec.waitResults(i + 1)) << "method " << method << " size " << size;
            }
            EXPECT_TRUE(e.rec.events().empty()) << "method " << method << " size " << size;
            EXPECT_EQ(e.rec.last().size(), size);
        }
    }
}

TEST(EdfPro, BadBuffersAreRefusedWithoutHarm)
{
    Engine e(0, 1);  // 48-bit frames
    ASSERT_TRUE(e.edf->startProcess());
    std::vector<uint16_t> frame(16 * 8 * 3, 1000);
    e.edf->pushBack(nullptr, 16, 8, 48, 0);
    e.edf->pushBack(frame.data(), 0, 8, 48, 0);
    e.edf->pushBack(frame.data(), 16, -1, 48, 0);
    e.edf->pushBack(frame.data(), 16, 8, 48, 16 * 6 + 1);  // odd stride for 16-bit samples
    EXPECT_EQ(e.edf->droppedFrames(), 1);
    e.edf->readData(nullptr, 48);
    e.edf->pushBack(frame.data(), 16, 8, 48, 16 * 6);
    ASSERT_TRUE(e.rec.waitResults(1));
    const cv::Mat result = e.rec.last();
    EXPECT_EQ(result.type(), CV_16UC3);
    EXPECT_EQ(e.rec.lastStride(), 16 * 6);
    EXPECT_EQ(result.at<cv::Vec3w>(3, 3), cv::Vec3w(1028, 1028, 1028));  // 1000 -> 4 -> 4 x 257
}

TEST(EdfPro, SceneChangeTest)
{
    Engine e;
    const cv::Mat base = edftest::texture(cv::Size(128, 96), 8);
    EXPECT_TRUE(e.edf->sceneChanged(base));
    EXPECT_FALSE(e.edf->sceneChanged(base));
    EXPECT_FALSE(e.edf->sceneChanged(base + cv::Scalar::all(20)));  // uniform: removed by the threshold

    cv::Mat block = base.clone();
    block(cv::Rect(0, 0, 16, 12)) += cv::Scalar::all(100);  // one block of the 8 x 8 grid
    EXPECT_TRUE(e.edf->sceneChanged(block));
    EXPECT_FALSE(e.edf->sceneChanged(block)) << "the changed frame became the reference";

    EXPECT_TRUE(e.edf->sceneChanged(edftest::texture(cv::Size(7, 5), 1))) << "another size";
    EXPECT_FALSE(e.edf->sceneChanged(edftest::texture(cv::Size(7, 5), 2))) << "too small to judge";
    EXPECT_FALSE(e.edf->sceneChanged(cv::Mat()));
}

}  // namespace
