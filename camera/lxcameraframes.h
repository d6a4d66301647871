// The live frames of a camera: each frame is pulled (or decoded) into an
// image of its own, and the live page shows that image by sharing it instead
// of copying it. USB and network cameras pull on the GUI thread (back,
// publish); a UVC camera fills its images on its capture thread and hands
// them over (FrameHandOver), and the newest becomes current by exchange.
//
// A QImage counts its holders, and a frame is only ever pulled into an image
// that nobody but this object holds: a frame that a page, a snapshot or
// anything else still holds is never written again; the next frame goes into
// the other image, or into a new one when that one is held too. A page keeps
// the frame it shows alive after the camera closed or changed its size.
//
// Frames are 24-bit RGB with rows padded to 4 bytes, as QImage lays out
// Format_RGB888. GUI thread only, but for writable(), which serves any
// thread with images of its own.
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

    // The filled image becomes the current frame and frame takes the one it
    // replaces; gives the new current frame's pixels, read only from now on
    // (null, and nothing changed, when frame is null or of another size).
    unsigned char* exchange(QImage& frame);

    // The newest frame; a null image without frames.
    const QImage& current() const { return m_current; }

    // Makes image one of that size that nobody else holds and gives its
    // pixels to write: the image as it is when so, else a new black one (an
    // image held elsewhere stays as it is with its holder). Null when memory
    // ran out (then image is null). Any thread, for images it alone touches.
    static unsigned char* writable(QImage& image, const QSize& size);

private:
    QImage m_current;
    QImage m_back;
    unsigned char* m_backBits = nullptr;
};

#endif
