/*
 * Keeps recent frame times and turns them into a rate: counted over the window when it holds two
 * frames or more, else from the last frame period.
 */
#include "framerate.h"

void FrameRateMeter::addFrame(qint64 ms)
{
    m_times.push_back(ms);
    // Two times always stay, so a slow stream still has a period.
    while (m_times.size() > 2 && m_times.front() <= ms - kWindowMs)
        m_times.pop_front();
}

double FrameRateMeter::perSecond(qint64 nowMs) const
{
    if (m_times.size() < 2)
        return 0.0;
    // The frames within the window, newest first.
    size_t inWindow = 0;
    for (auto at = m_times.rbegin(); at != m_times.rend() && *at > nowMs - kWindowMs; ++at)
        ++inWindow;
    if (inWindow >= 2) {
        const qint64 span = m_times.back() - m_times[m_times.size() - inWindow];
        // Frames at 0, 100, 200 and 300 ms give 3 intervals over 300 ms: 3 * 1000 / 300 = 10 per
        // second.
        return span > 0 ? (inWindow - 1) * 1000.0 / span : 0.0;
    }
    const qint64 period = m_times.back() - m_times[m_times.size() - 2];
    // A 5000 ms period reads 0 once 10000 ms pass without a frame.
    if (period <= 0 || nowMs - m_times.back() > 2 * period)
        return 0.0;
    return 1000.0 / period;
}
