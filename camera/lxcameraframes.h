// The live frames of a camera whose frames are handled on the GUI thread (USB
// and network cameras). Each frame is pulled into an image of its own, and
// the live page shows that image by sharing it instead of copying it.
//
// A QImage counts its holders, and a frame is only ever pulled into an image
// that nobody but this object holds: a frame that a page, a snapshot or
// anything else still holds is never written again; the next frame goes into
// the other image, or into a new one when that one is held too. A page keeps
// the frame it shows alive after the camera closed or changed its size.
//
// Frames are 24-bit RGB with rows padded to 4 bytes, as QImage lays out
// Format_RGB888. GUI thread only.
#ifndef KELVRIX_LXCAMERAFRAMES_H
#define KELVRIX_LXCAMERAFRAMES_H

#include <QImage>

class LxCameraFrames {
public:
    // Frames of that size, the current one black; gives its pixels, null when
    // the size is not positive or memory ran out (then there are no frames).
    unsigned char* reset(int width, int height);
    void clear();

    // The image to pull the next frame into, held by nobody else and never
    // the current frame; null without frames or when memory ran out. Until
    // publish() it may be written as it is pulled and corrected.
    unsigned char* back();
    // The back image, filled, becomes the current frame; gives its pixels
    // (null when there was no back image), which are read only from now on:
    // the frame may be shared.
    unsigned char* publish();

    // The newest frame; a null image without frames.
    const QImage& current() const { return m_current; }

private:
    QImage m_current;
    QImage m_back;
    unsigned char* m_backBits = nullptr;
};

#endif
