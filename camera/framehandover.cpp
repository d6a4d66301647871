#include "framehandover.h"

#include <QMutexLocker>

#include <cstdlib>
#include <utility>

FrameHandOver::~FrameHandOver()
{
    release();
}

bool FrameHandOver::publish(uint32_t number)
{
    QMutexLocker lock(&m_lock);
    std::swap(m_back, m_waiting);
    m_number = number;
    m_fresh = true;
    const bool call = !m_callDue;
    m_callDue = true;
    return call;
}

bool FrameHandOver::take(unsigned char** front, uint32_t* number)
{
    QMutexLocker lock(&m_lock);
    m_callDue = false;
    if (!m_fresh)
        return false;
    std::swap(*front, m_waiting);
    *number = m_number;
    m_fresh = false;
    return true;
}

bool FrameHandOver::reset(size_t bytes)
{
    release();
    // Zeroed: a frame may leave the fill bytes at its row ends unwritten.
    auto* back = static_cast<unsigned char*>(std::calloc(bytes, 1));
    auto* waiting = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!back || !waiting) {
        std::free(back);
        std::free(waiting);
        return false;
    }
    QMutexLocker lock(&m_lock);
    m_back = back;
    m_waiting = waiting;
    return true;
}

void FrameHandOver::release()
{
    QMutexLocker lock(&m_lock);
    std::free(m_back);
    std::free(m_waiting);
    m_back = m_waiting = nullptr;
    m_number = 0;
    m_fresh = false;
}
