// The frame sizes a benchmark runs: all it knows, or those the environment
// variable KELVRIX_BENCH_SIZES names (say "3840x2160" or "640x480,1920x1080"),
// so that one size can be measured again and again. Header only: it serves
// the stand-alone engine benchmarks too.
#ifndef KELVRIX_BENCH_BENCHSIZES_H
#define KELVRIX_BENCH_BENCHSIZES_H

#include <opencv2/core.hpp>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<cv::Size> chosenBenchSizes(const std::vector<cv::Size>& all)
{
    const char* wanted = std::getenv("KELVRIX_BENCH_SIZES");
    if (!wanted)
        return all;
    std::vector<cv::Size> sizes;
    for (const cv::Size& size : all) {
        if (std::strstr(wanted, (std::to_string(size.width) + "x" + std::to_string(size.height)).c_str()))
            sizes.push_back(size);
    }
    return sizes;
}

#endif
