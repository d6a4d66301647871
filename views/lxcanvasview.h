// What the live and still-image pages share: a presenting canvas in front of
// the vertical scroll bar, to which the page forwards zoom, offsets, sizes,
// the measurement manager and the watermark, and whose messages and undo
// state the page relays. GUI thread only.
#ifndef KELVRIX_LXCANVASVIEW_H
#define KELVRIX_LXCANVASVIEW_H

#include "views/lxview.h"

class LxPresentWidget;

class LxCanvasView : public LxView {
    Q_OBJECT
public:
    LxCanvasView(bool withAuxRects, QWidget* parent);
    ~LxCanvasView() override;

    LxPresentWidget* canvas() const { return m_canvas; }
    using LxView::present;
    // Shows the image, shared, not copied; a new size initialises the canvas first.
    void present(const QImage& image);

    void setInitSize(int width, int height) override;
    void setInitPicture(const QImage& picture) override;
    void resetMManager() override;
    LxMeasureManager* getMManager() override;
    QPointF getCenter2Image() override;
    double getScale() override;
    void setWatermark(const QString& text) override;
    QString getWatermark() override;
    void setScale(double scale) override;
    QSize getWidgetSize() override;
    QSize getCanvasSize() override;
    void setOffsetY(int y) override;
    void setOffsetX(int x) override;
    QPoint getOffsetPt() override;

protected:
    LxPresentWidget* m_canvas;
};

#endif
