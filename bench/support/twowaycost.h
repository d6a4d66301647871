// What the benchmarks share that time a task through the program, with its
// decoder processes, against a reference that does it in this process: the
// task's cost, and the counters comparing the two ways.
#ifndef KELVRIX_BENCH_TWOWAYCOST_H
#define KELVRIX_BENCH_TWOWAYCOST_H

#include "windowpause.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>

// Wall time and CPU, in milliseconds.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0;       // every thread of this process and the children reaped meanwhile
    double childCpuMs = 0;  // the children's part of cpuMs
    Cost& operator+=(const Cost& other)
    {
        wallMs += other.wallMs;
        cpuMs += other.cpuMs;
        childCpuMs += other.childCpuMs;
        return *this;
    }
};

// The cost from its making to stop(). The children count once reaped:
// the program waits for its decoders before it goes on.
class CostMeter {
public:
    CostMeter()
        : m_cpuMs(cpuMs(CLOCK_PROCESS_CPUTIME_ID))
        , m_childCpuMs(childrenCpuMs())
        , m_start(Clock::now())
    {
    }
    Cost stop() const
    {
        Cost cost;
        const Clock::time_point end = Clock::now();
        cost.childCpuMs = childrenCpuMs() - m_childCpuMs;
        cost.cpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - m_cpuMs + cost.childCpuMs;
        cost.wallMs = msBetween(m_start, end);
        return cost;
    }

private:
    double m_cpuMs, m_childCpuMs;
    Clock::time_point m_start;
};

// Runs the benchmark's iterations: each does the task once each way,
// bothWays(ownFirst) with the way through the program first every other
// time, so that the machine's load weighs on both alike, then tally() takes
// their figures. With warmUp, once each way before them loads what a session
// loads once. bothWays answers why a way failed, or null; false, with the
// run stopped, on the first failure.
template <typename BothWays, typename Tally>
bool runInTurns(benchmark::State& state, bool warmUp, BothWays bothWays, Tally tally)
{
    if (const char* failed = warmUp ? bothWays(true) : nullptr) {
        state.SkipWithError(failed);
        return false;
    }
    int turn = 0;
    for (auto _ : state) {
        if (const char* failed = bothWays(turn++ % 2 == 0)) {
            state.SkipWithError(failed);
            return false;
        }
        tally();
    }
    return true;
}

// The means over the iterations of the costs summed through the program
// (own) and by the reference (ref): wall_ms, ref_wall_ms, wall_ratio,
// cpu_ms, ref_cpu_ms, cpu_ratio and decoder_cpu_ms, the decoder processes'
// part of cpu_ms.
inline void reportCosts(benchmark::State& state, const Cost& own, const Cost& ref)
{
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["wall_ms"] = own.wallMs / n;
    state.counters["ref_wall_ms"] = ref.wallMs / n;
    state.counters["wall_ratio"] = ref.wallMs > 0 ? own.wallMs / ref.wallMs : 0;
    state.counters["cpu_ms"] = own.cpuMs / n;
    state.counters["ref_cpu_ms"] = ref.cpuMs / n;
    state.counters["cpu_ratio"] = ref.cpuMs > 0 ? own.cpuMs / ref.cpuMs : 0;
    state.counters["decoder_cpu_ms"] = own.childCpuMs / n;
}

#endif
