// Writing a 3840 x 2160 RGB frame as a FITS file, against writing the same
// bytes with a plain file write in the same run ("ratio": FITS time / plain time).
#include "picture/cfits.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each iteration times a FITS write and then a plain fwrite of the same buffer; only the FITS time
// becomes the iteration time, while both totals feed the counters at the end.
void BM_FitsWrite4K(benchmark::State& state)
{
    const int width = 3840;
    const int height = 2160;
    // Rows of 24-bit pixels padded to 4 bytes: (3840 x 24 + 31) / 32 x 4 = 11520 bytes, already a
    // multiple of 4, so these rows get no padding.
    const size_t stride = ((width * 24 + 31) / 32) * 4;
    std::vector<unsigned char> frame(stride * height);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(i * 31 + (i >> 12));

    char folder[] = "/tmp/kelvrix-fits-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string fitsPath = std::string(folder) + "/frame.fits";
    const std::string plainPath = std::string(folder) + "/frame.raw";

    using Clock = std::chrono::steady_clock;
    double fitsSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        // Removing both files first makes every write create a new file instead of overwriting the
        // previous iteration's.
        std::remove(fitsPath.c_str());
        std::remove(plainPath.c_str());

        const auto start = Clock::now();
        const bool ok = CFits::io().write(fitsPath.c_str(), width, height, frame.data(), 3, 8);
        const auto fitsDone = Clock::now();
        FILE* plain = std::fopen(plainPath.c_str(), "wb");
        const bool plainOk = plain && std::fwrite(frame.data(), 1, frame.size(), plain) == frame.size();
        if (plain)
            std::fclose(plain);
        const auto plainDone = Clock::now();
        // A failed write stops the loop and marks the run as an error.
        if (!ok || !plainOk) {
            state.SkipWithError("write failed");
            break;
        }

        const double fits = std::chrono::duration<double>(fitsDone - start).count();
        fitsSeconds += fits;
        plainSeconds += std::chrono::duration<double>(plainDone - fitsDone).count();
        state.SetIterationTime(fits);
    }
    std::remove(fitsPath.c_str());
    std::remove(plainPath.c_str());
    rmdir(folder);

    const double n = static_cast<double>(state.iterations());
    // Counters are set only when an iteration ran and the plain writes took measurable time, so
    // the ratio never divides by zero.
    if (n > 0 && plainSeconds > 0) {
        state.counters["fits_ms"] = fitsSeconds / n * 1e3;
        state.counters["plain_ms"] = plainSeconds / n * 1e3;
        state.counters["ratio"] = fitsSeconds / plainSeconds;
    }
    // Counts the whole buffer once per iteration, row padding included.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

}  // namespace

BENCHMARK(BM_FitsWrite4K)->UseManualTime()->Unit(benchmark::kMillisecond);
