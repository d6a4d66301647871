// A circular arc placed by one end, a point on the arc and the other end. It
// reports the arc's length, its span in degrees and its circle's diameter.
// Three points on a line (two coinciding among them) make no arc: the
// measures read -1 and the shape is hit along p0-p1.
#ifndef KELVRIX_LXARC_H
#define KELVRIX_LXARC_H

#include "measure/lxshape.h"

class LxArc : public LxShape {
public:
    LxArc();
    explicit LxArc(const LxArc* other);

    bool isMoved(const QPointF& pt) override;
    QRectF getDrawRect() const override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    double getAngle() const override;
    double getDiameter() const override;
    void paintShapePrivate(QPainter& painter) const override;

    // The three points are placed and make an arc.
    bool hasArc() const;
    // Start and end angles of the arc, in degrees counter-clockwise on
    // screen: start in [0, 360), end in [start, start + 360], the arc running
    // from start to end through the middle point. For a shape with an arc.
    void getAng(double& start, double& end) const;
    void getAng(QPointF p0, QPointF p1, QPointF p2, double& start, double& end) const;
    // The bounding box of the arc through three points that make one.
    QRectF getBorderRect(QPointF p0, QPointF p1, QPointF p2) const;
    double getRadius() const;
    // The square of the whole circle, which the arc is drawn in.
    QRectF getPaintRect() const;
    QPointF getCenter(QPointF p0, QPointF p1, QPointF p2) const;
    QPointF getCenter() const;
    // The angle of p about c: 0 to the right, about 90 straight above.
    double calcAngle(QPointF p, QPointF c) const;

private:
    QList<LabelLine> shownLabels() const;
};

#endif
