// What a UVC camera's capture thread does with each Motion-JPEG frame: decode
// it to 24-bit RGB and hand it over (the copy into the camera's frame buffer
// that the frame callback makes), at 1280 x 720 and 1920 x 1080, for frames
// with and without Huffman tables, against a plain copy of the decoded frame
// measured in the same run. The frames are those the simulated camera sends:
// the scene rendered and encoded as on the wire. The wait for the frame
// (poll, dequeue) is not part of the figure. One thread does all the work.
//
// Counters: decode_ms, handover_ms, copy_ms, ratio ((decode + hand-over) / copy).
#include "bench/support/copytime.h"
#include "camera/uvc/uvcframedecoder.h"
#include "simcam/scene/framesource.h"
#include "simcam/uvc/uvcframes.h"

#include <linux/videodev2.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One frame of the still scene, encoded as the simulated camera sends it.
std::vector<uint8_t> sceneFrame(cv::Size size, bool huffmanTables)
{
    simscene::Motion still;
    still.path = simscene::Motion::Path::Still;
    still.speed = 0;
    simscene::FrameSource source(1, still, size);
    std::vector<uint8_t> rgb(simscene::rowBytes24(size.width) * static_cast<size_t>(size.height));
    source.produce(source.viewAt(0, 0, size, simscene::Sampling::Bin), simscene::PictureSettings(),
                   simscene::ChannelOrder::RGB, rgb.data());
    return simuvc::encodeMjpeg(cv::Mat(size, CV_8UC3, rgb.data(), simscene::rowBytes24(size.width)), huffmanTables);
}

void BM_UvcDecode(benchmark::State& state)
{
    const cv::Size size = state.range(0) == 1080 ? cv::Size(1920, 1080) : cv::Size(1280, 720);
    const std::vector<uint8_t> jpeg = sceneFrame(size, state.range(1) != 0);
    const size_t bytes = UvcFrameDecoder::rowBytes(size.width) * static_cast<size_t>(size.height);
    const double copy = copyMs(bytes);

    UvcFrameDecoder decoder;
    std::vector<uint8_t> rgb, frameBuffer(bytes);
    double decodeMs = 0, handoverMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int w = size.width, h = size.height;
        if (!decoder.decode(V4L2_PIX_FMT_MJPEG, jpeg.data(), jpeg.size(), w, h, rgb) || w != size.width || h != size.height) {
            state.SkipWithError("the frame did not decode");
            return;
        }
        const auto t1 = Clock::now();
        std::memcpy(frameBuffer.data(), rgb.data(), bytes);
        benchmark::DoNotOptimize(frameBuffer.data());
        const auto t2 = Clock::now();
        decodeMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        handoverMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    // The decoded picture is the scene, not a blank: its centre is not uniform grey.
    const uint8_t* mid = frameBuffer.data() + bytes / 2;
    if (mid[0] == mid[3] && mid[3] == mid[6] && mid[0] == 128)
        state.SkipWithError("the decoded frame is blank");

    const double n = static_cast<double>(state.iterations());
    if (n > 0 && copy > 0) {
        state.counters["decode_ms"] = decodeMs / n;
        state.counters["handover_ms"] = handoverMs / n;
        state.counters["copy_ms"] = copy;
        state.counters["ratio"] = (decodeMs + handoverMs) / n / copy;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

}  // namespace

// Arguments: frame height (720: 1280 x 720, 1080: 1920 x 1080), Huffman tables in the frame (1) or left out (0).
BENCHMARK(BM_UvcDecode)->Args({720, 1})->Args({720, 0})->Args({1080, 1})->Args({1080, 0})->UseManualTime()->Unit(benchmark::kMillisecond);
