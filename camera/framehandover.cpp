/*
 * Passes frames between two threads by swapping three images under one lock, so no pixels are
 * copied.
 */
#include "framehandover.h"

#include "camera/lxcameraframes.h"

#include <QMutexLocker>

#include <utility>

unsigned char* FrameHandOver::back(const QSize& size)
{
    return LxCameraFrames::writable(m_back, size);
}

bool FrameHandOver::publish(uint32_t number)
{
    // Checked before the lock, because m_back belongs to the receiving thread alone.
    if (m_back.isNull())
        return false;
    QMutexLocker lock(&m_lock);
    std::swap(m_back, m_waiting);
    m_number = number;
    m_fresh = true;
    // Only the first publish since the GUI thread last took asks for a call; later ones just
    // replace the waiting frame.
    const bool call = !m_callDue;
    m_callDue = true;
    return call;
}

bool FrameHandOver::take(QImage* front, uint32_t* number)
{
    QMutexLocker lock(&m_lock);
    // Cleared even when nothing is fresh, so the next publish asks for a call again.
    m_callDue = false;
    if (!m_fresh)
        return false;
    std::swap(*front, m_waiting);
    *number = m_number;
    m_fresh = false;
    return true;
}

void FrameHandOver::reset()
{
    QMutexLocker lock(&m_lock);
    m_waiting = QImage();
    m_number = 0;
    m_fresh = false;
}

void FrameHandOver::release()
{
    reset();
    m_back = QImage();
}
