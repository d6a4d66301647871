// The abstract measurement shape: what every shape type has in common (type,
// points, name, pen, flags, label settings) and the parts of the shape
// contract that do not depend on the geometry. Points are image pixels;
// measures are pixels too and turn into the calibrated unit only in label
// texts and information records. GUI thread only.
#ifndef KELVRIX_LXSHAPE_H
#define KELVRIX_LXSHAPE_H

#include "base/shapetypes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QVector>

#include <memory>

class QPainter;
class QTextLayout;

class LxShape {
public:
    explicit LxShape(eShapeType type);
    // Copies the shape's data; the backup points start empty and the font is
    // the application's (a paint sizes it for the view).
    explicit LxShape(const LxShape* other);
    LxShape(const LxShape&) = delete;
    LxShape& operator=(const LxShape&) = delete;
    virtual ~LxShape();

    // Outline hit test through the cached region of getUpdateRegion(5).
    virtual bool isMoved(const QPointF& pt);
    // A handle of the last getResizeRects build holds pt.
    virtual bool isResized(const QPointF& pt) const;
    // Moves all points by the step, clamped so that they stay in the image.
    virtual void moveDiff(const QPointF& step);
    // Replaces point i, or appends it when i is the point count; an index
    // the shape cannot hold (see acceptsPt) changes nothing.
    virtual void setPt(int i, const QPointF& pt);
    virtual QRectF getDrawRect() const;
    virtual QList<QRectF> getResizeRects();
    // The block of the labels the shape draws, in image pixels.
    virtual QRectF getLabelUpdateRect() const;
    // The point above which label line 0 stands.
    virtual QPointF getLabelRoot() const;
    virtual QPointF getDistPt(int i) const;
    // The outline widened by w pixels.
    virtual QRegion getUpdateRegion(int w) const = 0;
    // Measures in pixels (angles in degrees); -1 for one the shape lacks.
    virtual double getLength() const;
    virtual double getWidth() const;
    virtual QPointF getStartPt() const;
    virtual QPointF getEndPt() const;
    virtual QPointF getCenterPt() const;
    virtual QString getText() const;
    virtual void setText(const QString& text);
    // Rebuild the derived points after the points changed.
    virtual void updateExternShape();
    virtual void updateDistPts();
    virtual double getAngle() const;
    virtual double getLongAxis() const;
    virtual double getShortAxis() const;
    virtual double getDiameter() const;
    virtual double getDiameter2() const;
    virtual double getPerimeter() const;
    virtual double getArea() const;
    virtual double getLength2() const;
    virtual double getDistance() const;
    // The shape's own figure and labels; the pen, font and antialiasing are set.
    virtual void paintShapePrivate(QPainter& painter) const = 0;
    virtual QPointF getPosition() const;

    // The points a finished shape of the type holds; 0 for the polygon and
    // the curve, which hold any number.
    static int pointCount(eShapeType type);
    // Whether a shape of the type may hold n points: the exact count, or
    // at least one for the polygon and the curve.
    static bool takesPointCount(eShapeType type, int n);
    // Point i exists, or is the next one and the shape has room for it.
    bool acceptsPt(int i) const;

    QPointF getPt(int i) const;
    QPointF getExternPt(int i) const;
    // Only for a shape that has a point.
    void popBackPt();
    void backupPts();

    // A handle square of about 8 screen pixels around pt.
    QRectF handleRect(const QPointF& pt) const;
    int getResizeHandleIndex(const QPointF& pt) const;
    bool isLabelMoved(const QPointF& pt) const;

    // Shifts the label so that its block stays inside the image.
    void adjustLabel();
    void setScaleAndOffset(const double& s, const QPointF& off);
    // After every point was rewritten: the derived points follow, and an
    // editable shape's hit region is rebuilt at the next hit test.
    void pointsReplaced();
    void hFlip();
    void vFlip();

    // The box of one label line; line 0 stands right above the label root.
    QRectF getLabelRect(QString text, int line) const;
    QString getLabelText(eLabel item, int index) const;
    QString getLabelName(eLabel item) const;
    QString getLabelValue(eLabel item, int index) const;
    // Calibrated units per pixel; 1 without a calibration.
    static double pixel2UnitRatio();

    void paintShape(QPainter& painter);
    QPen getPen() const;
    void paintFocusRect(QPainter& painter);
    // The band around the segment a-b, w pixels beyond it on every side,
    // built only inside the region bounds (shapegeometry.h).
    QRegion lineRegion(const QPointF& a, const QPointF& b, int w) const;

    // One label line of a stack: its item and name index. A stack's first
    // entry sits on line 0, the next one above it, and so on.
    struct LabelLine {
        eLabel item;
        int index;
    };

    // The eight handles of a box given by two corners p0 and p1: the
    // corners and edge middles, in the order the resize code numbers them.
    QList<QRectF> boxHandles() const;
    // The aligned bounding box of the stack; a zero rectangle when empty.
    QRectF labelStackRect(const QList<LabelLine>& stack) const;
    // Draws the stack in plain red.
    void paintLabelStack(QPainter& painter, const QList<LabelLine>& stack) const;
    // Draws the segment a-b moved by m_offset.
    static void drawSegment(QPainter& painter, const QPointF& a, const QPointF& b);
    // Draws one text left-aligned and vertically centred in a label box.
    static void drawLabelText(QPainter& painter, const QRectF& box, const QString& text);
    // Draws label line `line` of a stack in its box (getLabelRect) as
    // drawLabelText does, from the line's kept layout where the painter's
    // font is the shape's.
    void drawLabelLine(QPainter& painter, const QRectF& box, const QString& text, int line) const;

    // Fills the shape's record, converted to the calibration in use.
    void getInfo(const int& index, tagShapeItem* item);

    // The image being measured, one for the whole program.
    static double m_fW;
    static double m_fH;
    // Added to image coordinates while shapes paint.
    static QPointF m_offset;
    // While set, shapes paint without their label texts and label boxes.
    static bool m_labelsHeld;

    const eShapeType m_type;
    QFont m_font;
    QList<QPointF> m_backupPts;   // the points before an edit, for undo
    QPointF m_labelOffset;        // the label block's shift from its root
    QRegion m_region;             // cached hit region
    QString m_name;               // null until a manager names the shape
    int m_penStyle = 0;           // 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, else solid
    bool m_regionDirty = true;    // m_region must be rebuilt before the next hit test
    bool m_visible = true;
    bool m_locked = false;
    bool m_focused = true;        // selected
    int m_penWidth = 0;           // image pixels; 0 is one screen pixel
    QList<QPointF> m_pts;
    QList<QPointF> m_distPts;
    QList<QPointF> m_externPts;
    QList<QRectF> m_resizeRects;
    tagShapeLabel m_label;
    QColor m_color;

private:
    // A label line laid out once, as drawText lays it out, and kept while
    // its text and the shape's font stay: laying texts out is most of what
    // painting and hit-testing labels costs.
    struct LabelText {
        QString text;
        QFont font;
        double width = 0;  // the text's advance, as QFontMetricsF gives it
        std::shared_ptr<QTextLayout> layout;
    };
    const LabelText& labelText(const QString& text, int line) const;

    mutable QVector<LabelText> m_labelTexts;  // by label line
};

#endif
