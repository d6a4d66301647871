// The reference the frame benchmarks compare against: the median time of a
// few plain copies of a whole frame, in milliseconds.
#ifndef KELVRIX_BENCH_COPYTIME_H
#define KELVRIX_BENCH_COPYTIME_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

inline double copyMs(size_t bytes)
{
    std::vector<unsigned char> from(bytes, 7), to(bytes);
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + 7, ms.end());
    return ms[7];
}

#endif
