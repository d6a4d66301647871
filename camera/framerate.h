// The frame rate the status bar shows: frames per second over the last few
// seconds, from the times the frames came at, so that a stream that slows,
// stalls or recovers shows it within seconds (an average since opening
// would take minutes to follow). Times are milliseconds of one clock.
#ifndef KELVRIX_FRAMERATE_H
#define KELVRIX_FRAMERATE_H

#include <QtGlobal>

#include <deque>

class FrameRateMeter {
public:
    // How far back the rate looks.
    static constexpr qint64 kWindowMs = 3000;

    void reset() { m_times.clear(); }
    void addFrame(qint64 ms);
    // Frames per second over the window before now. Slower streams (long
    // exposures) are timed by their last two frames until twice their
    // period has passed without a frame; then, as for a stream that
    // stopped, the rate is 0.
    double perSecond(qint64 nowMs) const;

private:
    std::deque<qint64> m_times;  // the window's frames, and always the last two
};

#endif
