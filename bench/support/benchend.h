// Work to do once the benchmarks have run, before main returns and the
// process's statics go. A benchmark that keeps cameras open from run to run
// lets them go here, while the camera libraries, whose state is static and
// ends with the process's, still stand.
#ifndef KELVRIX_BENCH_BENCHEND_H
#define KELVRIX_BENCH_BENCHEND_H

#include <functional>

void atBenchEnd(std::function<void()> work);

// One object for the whole run: made at the first call, deleted at the end.
template <typename T>
T& keptUntilBenchEnd()
{
    static T* const kept = [] {
        auto* made = new T;
        atBenchEnd([made] { delete made; });
        return made;
    }();
    return *kept;
}

#endif
