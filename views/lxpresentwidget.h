// The canvas of the live and still-image pages: paints the picture at the
// page's zoom and offset, then the region rectangles (live page only), the
// shapes and the watermark, and routes the mouse to a region rectangle or to
// the measurement manager. GUI thread only.
#ifndef KELVRIX_LXPRESENTWIDGET_H
#define KELVRIX_LXPRESENTWIDGET_H

#include "views/lxauxrect.h"
#include "views/lxwidget.h"

class LxPresentWidget : public LxWidget {
    Q_OBJECT
public:
    // With region rectangles for the live page.
    explicit LxPresentWidget(bool withAuxRects, QWidget* parent = nullptr);
    ~LxPresentWidget() override;

    void setScale(double scale);
    // A grey picture of that size, offset back to the centre; no repaint.
    void setInitSize(int width, int height);
    void setXOffset(int x);
    void setYOffset(int y);
    // Shows the image, shared, not copied; a new size sets the canvas's
    // geometry (centre, offset) as setInitSize does.
    void present(const QImage& image);
    // Copies a 24-bit frame (rows filled to 4 bytes) into the picture; a frame
    // of another size, or a picture of another format, drops the frame.
    void present(const void* data, int width, int height);
    // Shows a live frame by sharing it (no copy): the camera writes no frame
    // that is shared, and the picture keeps its frame alive. A frame of
    // another size or format than the picture is dropped, as above.
    void presentFrame(const QImage& frame);
    void setAuxRect(eAuxRectType type, const QRect& rect);
    void hideAuxRect(eAuxRectType type, bool hide);
    // The pixel at (x, y); opaque black outside the picture.
    QRgb getImageValue(int x, int y) const;
    void setWatermark(const QString& text);
    LxAuxRect* getFocusedAuxRect(const QPointF& pt);
    void updateCursor(int pos);

signals:
    void auxRectChanged(QRect newRect, eAuxRectType type);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture's size, offset back to the centre.
    void takeSize(int width, int height);
    QPointF imagePoint(const QMouseEvent* event) const;
    bool managerDrawing() const;

    bool m_withAuxRects;
    bool m_dragging = false;
    LxAuxRect* m_wbRect = nullptr;
    LxAuxRect* m_expRect = nullptr;
    LxAuxRect* m_activeRect = nullptr;  // under the mouse, or being dragged
};

#endif
