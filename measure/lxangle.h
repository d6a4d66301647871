// Shapes that measure an angle in degrees: three points about a vertex, or
// the angle between the directions of two separately drawn lines. Angles
// are never calibrated.
#ifndef KELVRIX_LXANGLE_H
#define KELVRIX_LXANGLE_H

#include "measure/lxshape.h"

#include <QLineF>

// The dashed arc that marks an angle, of radius 20 image pixels about its
// centre; start and span are in sixteenths of a degree, as the painter
// takes them, counter-clockwise on screen.
struct tagAngleArc {
    bool shown = false;
    QPointF centre;
    int start = 0;
    int span = 0;
};

// The dashed construction of a four-point angle where its lines cross.
struct tagNodeConstruction {
    QList<QLineF> lines;  // each line drawn on to the node, and an arm from it
    tagAngleArc arc;
};

// p0 on arm 1, p1 the vertex, p2 on arm 2; the angle lies in [0, 180].
class LxAngle : public LxShape {
public:
    LxAngle();
    explicit LxAngle(const LxAngle* other);

    bool isMoved(const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    // -1 until complete and while an arm has no length.
    double getAngle() const override;
    void paintShapePrivate(QPainter& painter) const override;

    // The arc at the vertex, the short way between the arms.
    tagAngleArc auxArc() const;
    void drawAuxLine(QPainter& painter) const;

private:
    QList<LabelLine> shownLabels() const;
};

// Line 1 runs from p0 to p1, line 2 from p2 to p3, each with a small head at
// its end; the angle between the two directions lies in [0, 180].
class Lx4PtAngle : public LxShape {
public:
    Lx4PtAngle();
    explicit Lx4PtAngle(const Lx4PtAngle* other);

    bool isMoved(const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    // -1 until complete and while a line has no length.
    double getAngle() const override;
    void paintShapePrivate(QPainter& painter) const override;

    // Where the two infinite lines cross; (0, 0), which counts as no node,
    // for parallel lines.
    QPointF getNode() const;
    // The wing points a and b of the small head at q of a line from p to q.
    void calArrowPt(const QPointF& p, const QPointF& q, QPointF& a, QPointF& b) const;
    // Empty without a node.
    tagNodeConstruction auxConstruction() const;
    void drawAuxLine(QPainter& painter) const;

private:
    QList<LabelLine> shownLabels() const;
    void drawLineWithHead(QPainter& painter, const QPointF& p, const QPointF& q) const;
};

#endif
