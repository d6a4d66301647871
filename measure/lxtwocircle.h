// Shapes of two circles at once: an annulus of two circles about one centre,
// two circles each by its centre and a rim point, and two circles each by
// three rim points. The two-circle shapes report each circle's radius under
// its diameter label and the distance of the centres; the annulus reports
// both diameters, the ring's area and the difference of the radii.
#ifndef KELVRIX_LXTWOCIRCLE_H
#define KELVRIX_LXTWOCIRCLE_H

#include "measure/lxshape.h"

// p0 the common centre, p1 on circle 1, p2 on circle 2.
class LxAnnulus : public LxShape {
public:
    LxAnnulus();
    explicit LxAnnulus(const LxAnnulus* other);

    bool isMoved(const QPointF& pt) override;
    QRectF getDrawRect() const override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getDiameter() const override;
    double getDiameter2() const override;
    double getArea() const override;
    double getDistance() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

// p0 centre 1, p1 on circle 1, p2 centre 2, p3 on circle 2.
class LxTwoCircles : public LxShape {
public:
    LxTwoCircles();
    explicit LxTwoCircles(const LxTwoCircles* other);

    bool isMoved(const QPointF& pt) override;
    QRectF getDrawRect() const override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getDiameter() const override;
    double getDiameter2() const override;
    double getDistance() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

// p0, p1, p2 on circle 1 and p3, p4, p5 on circle 2. The distance points are
// the two centres; handles 6 and 7 on them move their whole circle.
class Lx3PtTwoCircles : public LxShape {
public:
    Lx3PtTwoCircles();
    explicit Lx3PtTwoCircles(const Lx3PtTwoCircles* other);

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    // From centre 1 to centre 2; width and height may be negative.
    QRectF getDrawRect() const override;
    QList<QRectF> getResizeRects() override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    void updateDistPts() override;
    double getDiameter() const override;
    double getDiameter2() const override;
    double getDistance() const override;
    void paintShapePrivate(QPainter& painter) const override;

    // The square of circle 1 (2), computed afresh from its points; a zero
    // rectangle until they are placed and for a circle without radius.
    QRectF getRect1() const;
    QRectF getRect2() const;

private:
    QList<LabelLine> shownLabels() const;
    // Moves circle k (0 or 1) whole by the step from its centre to pt,
    // limited so that its three points stay in the image.
    void moveCircle(int k, const QPointF& pt);
};

#endif
