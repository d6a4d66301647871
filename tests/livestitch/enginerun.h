// An engine fed frame by frame on pans over the simulated scene, shared by the
// engine tests.
#ifndef KELVRIX_TESTS_LIVESTITCH_ENGINERUN_H
#define KELVRIX_TESTS_LIVESTITCH_ENGINERUN_H

#include "bench/stitch/stitchrun.h"
#include "imagepro/livestitch/lxprocessor.h"
#include "simcam/scene/groundtruth.h"
#include "simcam/scene/truthmetrics.h"

#include <opencv2/imgproc.hpp>

#include <thread>
#include <vector>

namespace {

inline unsigned fixedSeed()
{
    return 4242u;
}

// One engine fed frame by frame; every frame waits for its report.
class EngineRun
{
public:
    explicit EngineRun(cv::Size frame, cv::Size canvas = cv::Size())
        : frame(frame),
          engine(frame.width, frame.height, canvas.area() ? canvas.width : 8LL * frame.width,
                 canvas.area() ? canvas.height : 8LL * frame.height, &stitchrun::Recorder::onStitch,
                 &stitchrun::Recorder::onEvent, &recorder, eFmtRgb24)
    {
        recorder.attach(&engine);
        engine.setSeedSource(fixedSeed);
        engine.startProcess();
    }

    // Pushes frames in the given order of the pan and stops the engine; false
    // when the engine failed.
    bool feed(const simscene::Pan& pan, const std::vector<size_t>& order)
    {
        if (!push(pan, order))
            return false;
        engine.stopProcess();
        return true;
    }
    // Pushes frames, each waiting until the worker and the blending thread are
    // done with it; the engine keeps running.
    bool push(const simscene::Pan& pan, const std::vector<size_t>& order)
    {
        for (size_t i : order) {
            simscene::Frame f = pan.frame(i);
            const size_t reported = recorder.reports().size();
            const int processed = engine.processedCount();
            engine.pushBack(f.bytes.data(), f.width, f.height, 8, 0);
            if (!recorder.waitFor(reported + 1))
                return false;
            // The worker finishes the frame after its report (mode changes,
            // events); the canvas then holds every frame queued so far, so
            // what is read from it does not depend on the blending thread's pace.
            while (engine.processedCount() == processed)
                std::this_thread::yield();
            engine.m_blend.waitIdle();
        }
        return true;
    }

    double psnr(const simscene::Pan& pan, cv::Point firstInScene)
    {
        const stitchrun::Mosaic mosaic = stitchrun::readMosaic(engine);
        if (mosaic.image.empty())
            return 0.0;
        // Over what was stitched: the canvas background is white and grey.
        const cv::Mat background = (mosaic.image == cv::Scalar::all(255)) | (mosaic.image == cv::Scalar::all(204));
        std::vector<cv::Mat> channels;
        cv::split(background, channels);
        const cv::Mat covered = ~(channels[0] & channels[1] & channels[2]);
        return simscene::mosaicPsnr(mosaic.image, firstInScene + mosaic.offset, pan.scene(), covered);
    }

    cv::Size frame;
    stitchrun::Recorder recorder;
    CLxProcessor engine;
};

inline std::vector<size_t> inOrder(const simscene::Pan& pan)
{
    std::vector<size_t> order(pan.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    return order;
}

inline simscene::PanSpec noisyPan()
{
    simscene::PanSpec spec;
    spec.frame = cv::Size(640, 480);
    spec.lanes = 2;
    spec.laneLength = 500.0;
    spec.stepX = 27.3;
    spec.laneGap = 250.0;
    spec.stepY = 23.9;
    spec.noise = 2.0;
    spec.gain = 0.03;
    spec.blurEvery = 13;
    spec.seed = 31;
    return spec;
}

}  // namespace

#endif
