// The simulated cameras' frame source: one frame rendered from the specimen,
// the camera's settings applied and packed into a padded 24-bit buffer, on
// one core, against a plain copy of a frame of the same size measured in the
// same run. Target: 30 frames per second at 3840 x 2160.
//
// Counters: ms_per_frame, fps, x_copy (the frame's cost in plain copies).
#include "simcam/scene/framesource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum Case { InFocus, Defocused };

// Specimens take a moment to build: one per size for the whole run.
simscene::FrameSource& sourceFor(cv::Size size, Case c)
{
    static std::map<std::pair<int, int>, std::unique_ptr<simscene::FrameSource>> sources;
    auto& s = sources[{size.width * 2 + c, size.height}];
    if (!s) {
        simscene::Motion m;
        m.path = simscene::Motion::Path::Still;
        m.focusRange = c == Defocused ? 30.0 : 0.0;
        m.focusPeriod = 2.0;
        s = std::make_unique<simscene::FrameSource>(1, m, size);
    }
    return *s;
}

// The median of a few copies of a whole frame.
double copyMs(const std::vector<uint8_t>& from, std::vector<uint8_t>& to)
{
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + 7, ms.end());
    return ms[7];
}

void BM_SimulatedFrame(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const Case c = static_cast<Case>(state.range(2));
    simscene::FrameSource& src = sourceFor(size, c);
    simscene::PictureSettings settings;
    settings.exposure = 0.8;
    settings.wbGains = {1.05, 1.0, 0.9};
    if (c == Defocused) {
        // Everything a frame can cost: a blend of two blur levels, the tone table, a flip.
        settings.gamma = 120;
        settings.contrast = 10;
        settings.hflip = true;
    }

    std::vector<uint8_t> frame(simscene::rowBytes24(size.width) * static_cast<size_t>(size.height), 0);
    std::vector<uint8_t> copy(frame.size());
    const double reference = copyMs(frame, copy);

    double spent = 0.0;
    double t = 0.1;
    for (auto _ : state) {
        const simscene::View v = src.viewAt(t, 0.0, size, simscene::Sampling::Bin);
        const auto t0 = Clock::now();
        src.produce(v, settings, simscene::ChannelOrder::RGB, frame.data());
        spent += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(frame.data());
        t += 1.0 / 30.0;
    }
    const double perFrame = spent / std::max<double>(1.0, static_cast<double>(state.iterations()));
    state.counters["ms_per_frame"] = perFrame;
    state.counters["fps"] = 1000.0 / perFrame;
    state.counters["x_copy"] = perFrame / reference;
}

BENCHMARK(BM_SimulatedFrame)
    ->ArgNames({"width", "height", "defocused"})
    ->Args({1920, 1080, InFocus})
    ->Args({3840, 2160, InFocus})
    ->Args({1920, 1080, Defocused})
    ->Args({3840, 2160, Defocused})
    ->Unit(benchmark::kMillisecond);

}  // namespace
