// Shapes of one circle: by its centre and a rim point, by the two ends of a
// diameter, or by three rim points. They report the diameter, perimeter and
// area, and share their hit tests, painting and label stack. A press on the
// centre handle moves the circle; the other handles resize it.
#ifndef KELVRIX_LXCIRCLE_H
#define KELVRIX_LXCIRCLE_H

#include "measure/lxshape.h"

// p0 the centre, p1 on the rim; handle 0 is the centre handle.
class LxCircle : public LxShape {
public:
    LxCircle();
    explicit LxCircle(const LxCircle* other);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    QRectF getDrawRect() const override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getDiameter() const override;
    double getPerimeter() const override;
    double getArea() const override;
    void paintShapePrivate(QPainter& painter) const override;
};

// p0 and p1 the ends of a diameter; handle 2, at the centre, appears once complete.
class Lx2PtCircle : public LxShape {
public:
    Lx2PtCircle();
    explicit Lx2PtCircle(const Lx2PtCircle* other);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    QRectF getDrawRect() const override;
    QList<QRectF> getResizeRects() override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getDiameter() const override;
    double getPerimeter() const override;
    double getArea() const override;
    void paintShapePrivate(QPainter& painter) const override;
};

// p0, p1 and p2 on the rim; handle 3, at the centre, appears once complete.
// Three points on a line make a circle of diameter 0 about p0.
class Lx3PtCircle : public LxShape {
public:
    Lx3PtCircle();
    explicit Lx3PtCircle(const Lx3PtCircle* other);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    QRectF getDrawRect() const override;
    QList<QRectF> getResizeRects() override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getDiameter() const override;
    double getPerimeter() const override;
    double getArea() const override;
    void paintShapePrivate(QPainter& painter) const override;
};

#endif
