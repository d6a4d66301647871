// Shapes built from lines held parallel or perpendicular to the first line
// the user draws: two parallels and their distance, two pairs of parallels
// and the distance of their centre lines, the distance of a point from a
// line, and a perpendicular pair of lines with their lengths.
#ifndef KELVRIX_LXPARALLEL_H
#define KELVRIX_LXPARALLEL_H

#include "measure/lxshape.h"

// p0-p1 is line 1, p2-p3 line 2 through p2, parallel to it. Distance points:
// the middle of line 1 and its foot on line 2.
class LxParallel : public LxShape {
public:
    LxParallel();
    explicit LxParallel(const LxParallel* other);

    bool isMoved(const QPointF& pt) override;
    // Placing the last point and dragging any point once complete keep every
    // line on its place and direction.
    void setPt(int i, const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    void updateDistPts() override;
    double getDistance() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

// Lines p0-p1, p2-p3, p4-p5 and p6-p7, all parallel to the first. Extra
// points: the centre line e0-e1 of lines 1 and 2 and e2-e3 of lines 3 and 4;
// distance points: the middle of centre line 1 and its foot on centre line 2.
class LxTwoParallels : public LxShape {
public:
    LxTwoParallels();
    explicit LxTwoParallels(const LxTwoParallels* other);

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    void updateExternShape() override;
    void updateDistPts() override;
    double getDistance() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

// The line p0-p1 and a free point p2. Distance points: the foot of p2 on the
// line, and p2.
class LxVertical : public LxShape {
public:
    LxVertical();
    explicit LxVertical(const LxVertical* other);

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    void updateDistPts() override;
    double getDistance() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

// Line 1 p0-p1 and line 2 through p2 perpendicular to it. Its two lengths
// are each twice its drawn segment. Distance point: the foot of p2 on line 1.
class Lx4PtVertical : public LxShape {
public:
    Lx4PtVertical();
    explicit Lx4PtVertical(const Lx4PtVertical* other);

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    void updateDistPts() override;
    double getLength2() const override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QList<LabelLine> shownLabels() const;
};

#endif
