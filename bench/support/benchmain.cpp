// Shared main of the Google Benchmark programs. With KELVRIX_BENCH_SHORT set
// (as scripts/test does) each benchmark runs once for a moment, so that the
// suite keeps working without spending time on figures.
#include "benchend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {
std::vector<std::function<void()>>& endWork()
{
    static std::vector<std::function<void()>> work;
    return work;
}
}  // namespace

void atBenchEnd(std::function<void()> work)
{
    endWork().push_back(std::move(work));
}

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    static char shortRun[] = "--benchmark_min_time=0.001";
    if (std::getenv("KELVRIX_BENCH_SHORT"))
        args.push_back(shortRun);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Last registered, first done.
    for (auto work = endWork().rbegin(); work != endWork().rend(); ++work)
        (*work)();
    endWork().clear();
    return 0;
}
