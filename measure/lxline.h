// Shapes of one straight segment: the measuring lines (horizontal, vertical,
// any angle, arrow), which report their length, and the two guide lines of a
// cross, which only slide across the image.
#ifndef KELVRIX_LXLINE_H
#define KELVRIX_LXLINE_H

#include "measure/lxshape.h"

// Keeps its second end at the height of its first.
class LxHLine : public LxShape {
public:
    LxHLine();
    explicit LxHLine(const LxHLine* other);

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    QPointF getStartPt() const override;
    QPointF getEndPt() const override;
    void paintShapePrivate(QPainter& painter) const override;
};

// Keeps its second end at the x of its first.
class LxVLine : public LxShape {
public:
    LxVLine();
    explicit LxVLine(const LxVLine* other);

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    QPointF getStartPt() const override;
    QPointF getEndPt() const override;
    void paintShapePrivate(QPainter& painter) const override;
};

class LxArbLine : public LxShape {
public:
    LxArbLine();
    explicit LxArbLine(const LxArbLine* other);

    bool isMoved(const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    QPointF getStartPt() const override;
    QPointF getEndPt() const override;
    void paintShapePrivate(QPainter& painter) const override;
};

// p0 is the tail, p1 the tip; the extern points are the head's two wings.
class LxArrow : public LxShape {
public:
    LxArrow();
    explicit LxArrow(const LxArrow* other);

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    QPointF getStartPt() const override;
    QPointF getEndPt() const override;
    void updateExternShape() override;
    void paintShapePrivate(QPainter& painter) const override;
};

// A horizontal guide: dragged only up and down, never clamped to the image.
// Whoever makes one gives it both ends before using it.
class LxCrossHLine : public LxShape {
public:
    LxCrossHLine();
    explicit LxCrossHLine(const LxCrossHLine* other);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    void moveDiff(const QPointF& step) override;
    QList<QRectF> getResizeRects() override;
    QRegion getUpdateRegion(int w) const override;
    void paintShapePrivate(QPainter& painter) const override;
};

// A vertical guide: dragged only left and right, never clamped to the image.
class LxCrossVLine : public LxShape {
public:
    LxCrossVLine();
    explicit LxCrossVLine(const LxCrossVLine* other);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    void moveDiff(const QPointF& step) override;
    QList<QRectF> getResizeRects() override;
    QRegion getUpdateRegion(int w) const override;
    void paintShapePrivate(QPainter& painter) const override;
};

#endif
