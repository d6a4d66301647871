#include "lxcameraframes.h"

#include <atomic>
#include <utility>

namespace {

// Zeroed: a library may leave the fill bytes at the row ends unwritten.
QImage blackFrame(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    if (!image.isNull())
        image.fill(0);
    return image;
}

}  // namespace

unsigned char* LxCameraFrames::reset(int width, int height)
{
    clear();
    if (width <= 0 || height <= 0)
        return nullptr;
    m_current = blackFrame(QSize(width, height));
    return m_current.bits();
}

void LxCameraFrames::clear()
{
    m_current = QImage();
    m_back = QImage();
    m_backBits = nullptr;
}

unsigned char* LxCameraFrames::writable(QImage& image, const QSize& size)
{
    // An image held elsewhere stays as it is with its holder; the caller
    // lets go of it and takes a new one.
    if (!image.isDetached() || image.size() != size)
        image = blackFrame(size);
    if (image.isNull())
        return nullptr;
    // The last holder elsewhere may have let go on another thread: its reads
    // of the pixels come before the writes that follow.
    std::atomic_thread_fence(std::memory_order_acquire);
    return image.bits();  // held by the caller alone: no copy is made
}

unsigned char* LxCameraFrames::back()
{
    if (m_current.isNull())
        return nullptr;
    m_backBits = writable(m_back, m_current.size());
    return m_backBits;
}

unsigned char* LxCameraFrames::exchange(QImage& frame)
{
    if (frame.isNull() || frame.size() != m_current.size())
        return nullptr;
    std::swap(m_current, frame);
    return const_cast<unsigned char*>(m_current.constBits());  // no detach: the page may share it
}

unsigned char* LxCameraFrames::publish()
{
    if (!m_backBits)
        return nullptr;
    std::swap(m_current, m_back);
    unsigned char* pixels = m_backBits;
    m_backBits = nullptr;
    return pixels;
}
