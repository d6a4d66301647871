// The status bar's frame rate follows the last seconds: a stream that
// stalls, slows or recovers shows it at once, not as an average since opening.
#include "camera/framerate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames every `period` ms from `from` up to and including `to`.
void feed(FrameRateMeter& meter, qint64 from, qint64 to, qint64 period)
{
    for (qint64 t = from; t <= to; t += period)
        meter.addFrame(t);
}

TEST(FrameRateMeter, FollowsTheLastSeconds)
{
    struct Row {
        const char* what;
        std::vector<std::vector<qint64>> runs;  // {from, to, period} of frames in turn
        qint64 now;
        double fps;
    };
    const Row rows[] = {
        {"no frame yet", {}, 1000, 0.0},
        {"one frame", {{0, 0, 100}}, 50, 0.0},
        {"steady 10 fps", {{0, 10000, 100}}, 10000, 10.0},
        // A frozen picture (every frame damaged) shows no rate.
        {"stalled for four seconds", {{0, 10000, 100}}, 14000, 0.0},
        // After a minute of 30 fps and 20 s of nothing, 10 fps again: the rate
        // is 10 at once, where an average since opening read far less.
        {"recovered", {{0, 60000, 33}, {80000, 83000, 100}}, 83000, 10.0},
        {"slowed down", {{0, 10000, 10}, {10100, 13500, 100}}, 13500, 10.0},
        // A long exposure is timed by its last two frames until it is late.
        {"one frame in five seconds", {{0, 20000, 5000}}, 24000, 0.2},
        {"long exposure overdue", {{0, 20000, 5000}}, 31000, 0.0},
    };
    for (const Row& row : rows) {
        FrameRateMeter meter;
        for (const auto& run : row.runs)
            feed(meter, run[0], run[1], run[2]);
        EXPECT_NEAR(meter.perSecond(row.now), row.fps, 0.05) << row.what;
    }
}

}  // namespace
