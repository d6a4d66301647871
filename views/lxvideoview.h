// The live picture of the open camera, with the white-balance and exposure
// region rectangles. Closing the page closes the camera. GUI thread only.
#ifndef KELVRIX_LXVIDEOVIEW_H
#define KELVRIX_LXVIDEOVIEW_H

#include "views/lxauxrect.h"
#include "views/lxcanvasview.h"

class LxVideoView : public LxCanvasView {
    Q_OBJECT
public:
    explicit LxVideoView(QWidget* parent = nullptr);

    using LxCanvasView::present;
    // A camera frame: 24-bit RGB, rows filled to 4 bytes.
    void present(const void* data, int width, int height) override;
    // A live frame, shared with the camera instead of copied.
    void presentFrame(const QImage& frame);
    eViewType type() override { return VIEW_VIDEO; }
    bool quickSaveEnabled() override { return true; }
    bool closeView(bool save) override;

    void setAuxRect(eAuxRectType type, const QRect& rect);
    void hideAuxRect(eAuxRectType type, bool hide);

signals:
    void auxRectChanged(QRect newRect, eAuxRectType type);
};

#endif
