// Shapes that mark, annotate or calibrate rather than measure: a marked
// position, a text box, a scale bar of known length and the line laid over a
// known distance while calibrating.
#ifndef KELVRIX_LXMARKS_H
#define KELVRIX_LXMARKS_H

#include "measure/lxshape.h"

// A cross of size pen width + 12 on one position, which it reports.
class LxPoint : public LxShape {
public:
    LxPoint();
    explicit LxPoint(const LxPoint* other);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    QRectF getDrawRect() const override;
    QRectF getLabelUpdateRect() const override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    void paintShapePrivate(QPainter& painter) const override;
    QPointF getPosition() const override;

private:
    QList<LabelLine> shownLabels() const;
};

// A text shown in the box of two opposite corners.
class LxText : public LxShape {
public:
    LxText();
    explicit LxText(const LxText* other);

    bool isMoved(const QPointF& pt) override;
    QList<QRectF> getResizeRects() override;
    QRegion getUpdateRegion(int w) const override;
    QString getText() const override;
    void setText(const QString& text) override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    QString m_text;
};

// A bar of a length in pixels centred on its one point, with a tick at each
// end and its calibrated length always shown.
class LxScaleBar : public LxShape {
public:
    LxScaleBar();
    explicit LxScaleBar(const LxScaleBar* other);

    // Set before the point is placed; placing the point builds the ticks.
    void setLength(double pixels);

    bool isMoved(const QPointF& pt) override;
    bool isResized(const QPointF& pt) const override;
    void setPt(int i, const QPointF& pt) override;
    QRectF getDrawRect() const override;
    QList<QRectF> getResizeRects() override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    void updateExternShape() override;
    void paintShapePrivate(QPainter& painter) const override;

private:
    double m_length = 0;
};

// The line of a calibration, with dashed ticks across both ends.
class LxCalibrationShape : public LxShape {
public:
    LxCalibrationShape();
    explicit LxCalibrationShape(const LxCalibrationShape* other);

    // The length in pixels with two decimals and the pixel unit.
    QString getCalibrationText() const;

    bool isMoved(const QPointF& pt) override;
    void setPt(int i, const QPointF& pt) override;
    QPointF getLabelRoot() const override;
    QRegion getUpdateRegion(int w) const override;
    double getLength() const override;
    void updateExternShape() override;
    void paintShapePrivate(QPainter& painter) const override;
};

#endif
