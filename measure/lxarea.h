// Shapes that enclose or trace a region: the rectangle and the ellipse of two
// opposite corners, the closed polygon and the open curve.
#ifndef KELVRIX_LXAREA_H
#define KELVRIX_LXAREA_H

#include "measure/lxshape.h"

// Its length is the horizontal side, its width the vertical one.
class LxRect : public LxShape {
public:
    LxRect();
    explicit LxRect(const LxRect* other);

    bool isMoved(const QPointF& pt) override;
    QList<QRectF> getResizeRects() override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    double getWidth() const override;
    QPointF getStartPt() const override;
    QPointF getEndPt() const override;
    double getPerimeter() const override;
    double getArea() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

// The axis-aligned ellipse inscribed in the box of its two points.
class LxEllipse : public LxShape {
public:
    LxEllipse();
    explicit LxEllipse(const LxEllipse* other);

    bool isMoved(const QPointF& pt) override;
    QList<QRectF> getResizeRects() override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLongAxis() const override;
    double getShortAxis() const override;
    double getPerimeter() const override;
    double getArea() const override;
    void paintShapePrivate(QPainter& painter) const override;

    // The two axes, dashed.
    void drawAxis(QPainter& painter) const;

private:
    QList<LabelLine> shownLabels() const;
};

class LxPolygon : public LxShape {
public:
    LxPolygon();
    explicit LxPolygon(const LxPolygon* other);

    bool isMoved(const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getPerimeter() const override;
    double getArea() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

// Traced by dragging; its end handles are shown but never resize it.
class LxCurve : public LxShape {
public:
    LxCurve();
    explicit LxCurve(const LxCurve* other);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    QList<QRectF> getResizeRects() override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

#endif
