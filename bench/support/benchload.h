// The system's load averages (1, 5 and 15 minutes) as a JSON array, for the
// benchmarks that print JSON lines: figures taken on a busy machine say so.
// Header only: it serves the stand-alone engine benchmarks too.
#ifndef KELVRIX_BENCH_BENCHLOAD_H
#define KELVRIX_BENCH_BENCHLOAD_H

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string loadAverageJson()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "null";
    char text[64];
    std::snprintf(text, sizeof text, "[%.2f,%.2f,%.2f]", load[0], load[1], load[2]);
    return text;
}

#endif
