// One region rectangle over the live picture: the white-balance or the
// auto-exposure region. The live canvas owns both, paints them and hands them
// the mouse while the pointer is on them; the user moves a rectangle by its
// inside and resizes it by its eight handles. All coordinates are image
// pixels. GUI thread only.
#ifndef KELVRIX_LXAUXRECT_H
#define KELVRIX_LXAUXRECT_H

#include "camera/auxrecttype.h"

#include <QColor>
#include <QObject>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// A position on a rectangle; also picks the cursor shown over it.
enum ePOS : int {
    POS_OUTSIDE = -1,
    POS_INSIDE = 0,
    POS_TOPLEFT = 1,
    POS_TOP = 2,
    POS_TOPRIGHT = 3,
    POS_LEFT = 4,
    POS_RIGHT = 5,
    POS_BOTTOMLEFT = 6,
    POS_BOTTOM = 7,
    POS_BOTTOMRIGHT = 8,
};

class LxAuxRect : public QObject {
    Q_OBJECT
public:
    // Hidden, with a null rectangle. The canvas is read for the handle colours.
    LxAuxRect(const QString& title, const QColor& color, eAuxRectType type, QWidget* canvas);

    // Draws the rectangle, its title and handles; offset is the canvas's image
    // centre, which the painter's origin stands for.
    void paint(QPainter& painter, const QPoint& offset);
    // The eight handles of rect (painter coordinates).
    void drawCornerRect(QPainter& painter, const QRect& rect);
    // The opaque grey that stands out on a pixel of that colour.
    static QColor reverseColor(QRgb rgb);
    // Which part of rect the point hits (an ePOS).
    static int getPosType(const QPointF& pt, const QRect& rect);

    QRect getAuxRect() const { return m_rect; }
    void setAuxRect(const QRect& rect) { m_rect = rect; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    // One drag step to pt under the hit region of the last hit test; a result
    // outside the limits leaves the rectangle as it was.
    void updateRect(const QPointF& pt);
    void mousePress(const QPointF& pt) { m_lastPt = pt; }
    void mouseMove(const QPointF& pt) { updateRect(pt); }
    void mouseRelease() { m_hitRegion = POS_OUTSIDE; }
    // The part under pt, without keeping it; -1 while hidden.
    int mouseHover(const QPointF& pt) const;
    // Keeps the part under pt for the next drag; true when a visible part is hit.
    bool hasFocus(const QPointF& pt);

    // The live canvas's zoom and image size, shared by both rectangles.
    static double m_fScale;
    static int m_iMaxW;
    static int m_iMaxH;

signals:
    void sizeChanged(QRect newRect, eAuxRectType type);

private:
    eAuxRectType m_type;
    QString m_title;
    int m_hitRegion = POS_OUTSIDE;
    bool m_hidden = true;
    QRect m_rect;
    QPointF m_lastPt;
    QPen m_pen;
    QWidget* m_canvas;
};

#endif
