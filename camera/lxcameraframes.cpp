#include "lxcameraframes.h"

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

unsigned char* LxCameraFrames::back()
{
    if (m_current.isNull())
        return nullptr;
    // An image held elsewhere stays as it is with its holder; this object
    // lets go of it and takes a new one.
    if (!m_back.isDetached())
        m_back = blackFrame(m_current.size());
    m_backBits = m_back.bits();  // held by this object alone: no copy is made
    return m_backBits;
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
