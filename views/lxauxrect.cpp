/*
 * Hit testing, dragging and painting for one region rectangle. The canvas calls hasFocus to keep
 * the hit part in m_hitRegion, then mousePress to record the start point, then mouseMove for each
 * step through updateRect. mouseRelease resets the part so that later moves do nothing. The three
 * statics carry the canvas's zoom and image size and bound every rectangle. Screen-sized details
 * such as the title, the handles and the top margin are divided by the zoom, so they keep one size
 * on screen.
 */
#include "lxauxrect.h"

#include "views/lxpresentwidget.h"

#include <QPainter>

double LxAuxRect::m_fScale = 1.0;
int LxAuxRect::m_iMaxW = 0;
int LxAuxRect::m_iMaxH = 0;

namespace {

// Within 5 image pixels of v on either side.
bool near(int coordinate, int v)
{
    // The comparisons are strict, so for v = 100 the values 96 to 104 match and 95 and 105 do not.
    return v - 5 < coordinate && coordinate < v + 5;
}

}  // namespace

LxAuxRect::LxAuxRect(const QString& title, const QColor& color, eAuxRectType type, QWidget* canvas)
    : m_type(type)
    , m_title(title)
    , m_pen(color, 0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin)
    , m_canvas(canvas)
{
}

void LxAuxRect::paint(QPainter& painter, const QPoint& offset)
{
    // A null QRect has right < left, so a new rectangle draws nothing until setAuxRect gives it a
    // real one.
    if (m_hidden || m_rect.right() < m_rect.left() || m_rect.bottom() < m_rect.top() || m_rect.width() < 11)
        return;
    const QRect moved = m_rect.translated(-offset);
    painter.save();
    painter.setPen(m_pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(moved);
    QFont font = painter.font();
    // The painter is already scaled by the zoom, so dividing by it keeps the title at 15 points on
    // screen.
    font.setPointSizeF(15 / m_fScale);
    painter.setFont(font);
    // The title sits above the top edge, which is why updateRect keeps the top at least 10/zoom +
    // 5 from the image top.
    painter.drawText(QPoint(moved.left() + 10, moved.top() - 10), m_title);
    drawCornerRect(painter, moved);
    painter.restore();
}

void LxAuxRect::drawCornerRect(QPainter& painter, const QRect& rect)
{
    // The handle half-size is truncated: at zoom 2 h is 2, giving 4-unit handles that show as 8
    // screen pixels; at zoom 0.5 h is 10.
    const int h = static_cast<int>(5 / m_fScale);
    const int x1 = rect.left();
    const int y1 = rect.top();
    const int x2 = rect.right();
    const int y2 = rect.bottom();
    const int xm = x2 - (x2 - x1 + 1) / 2;
    const int ym = y2 - (y2 - y1 + 1) / 2;
    const QPoint handles[] = {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}, {x1, ym}, {xm, y1}, {x2, ym}, {xm, y2}};

    // The handles sit on the picture: each takes the grey that stands out on
    // the pixel under it, read in image coordinates.
    const QPoint toImage = m_rect.topLeft() - rect.topLeft();
    // On a canvas that is not an LxPresentWidget the cast gives null and every handle stays black.
    const auto* canvas = qobject_cast<LxPresentWidget*>(m_canvas);
    painter.setBrush(Qt::NoBrush);
    for (const QPoint& p : handles) {
        QColor color(Qt::black);
        if (canvas) {
            // Adding m_rect's corner minus the painted corner turns a painter point back into
            // image pixels, where the colour is read.
            const QPoint image = p + toImage;
            color = reverseColor(canvas->getImageValue(image.x(), image.y()));
        }
        QPen pen(color, 1);
        // A cosmetic pen stays one screen pixel wide at any zoom.
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawRect(QRect(p.x() - h, p.y() - h, 2 * h, 2 * h));
    }
}

QColor LxAuxRect::reverseColor(QRgb rgb)
{
    // Lightness is inverted, so a pixel of lightness 200 gets grey 55 and black gets white.
    const int level = 255 - QColor(rgb).lightness();
    return QColor(level, level, level);
}

int LxAuxRect::getPosType(const QPointF& pt, const QRect& rect)
{
    const int px = static_cast<int>(pt.x());
    const int py = static_cast<int>(pt.y());
    const int x1 = rect.left();
    const int y1 = rect.top();
    const int x2 = rect.right();
    const int y2 = rect.bottom();
    const int xm = x1 + (x2 - x1 + 1) / 2;
    const int ym = y1 + (y2 - y1 + 1) / 2;

    // The edge midpoints are tested before the corners, so on a rectangle small enough for their
    // zones to overlap, the midpoint wins.
    if (near(px, xm) && near(py, y2))
        return POS_BOTTOM;
    if (near(px, xm) && near(py, y1))
        return POS_TOP;
    if (near(px, x2) && near(py, ym))
        return POS_RIGHT;
    if (near(px, x1) && near(py, ym))
        return POS_LEFT;
    if (near(px, x2) && near(py, y2))
        return POS_BOTTOMRIGHT;
    if (near(px, x1) && near(py, y2))
        return POS_BOTTOMLEFT;
    if (near(px, x2) && near(py, y1))
        return POS_TOPRIGHT;
    if (near(px, x1) && near(py, y1))
        return POS_TOPLEFT;
    // Strict bounds leave the border lines outside, so a point on an edge away from the handles
    // counts as outside.
    if (x1 < px && px < x2 && y1 < py && py < y2)
        return POS_INSIDE;
    return POS_OUTSIDE;
}

void LxAuxRect::updateRect(const QPointF& pt)
{
    if (m_hitRegion == POS_OUTSIDE)
        return;
    // Moving by the inside adds the rounded step since the last point, while a handle sets its
    // edges to the truncated pointer position.
    const int dx = qRound(pt.x() - m_lastPt.x());
    const int dy = qRound(pt.y() - m_lastPt.y());
    const int px = static_cast<int>(pt.x());
    const int py = static_cast<int>(pt.y());
    int left = m_rect.left();
    int top = m_rect.top();
    int right = m_rect.right();
    int bottom = m_rect.bottom();
    switch (m_hitRegion) {
    case POS_INSIDE:
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        break;
    case POS_TOPLEFT: left = px; top = py; break;
    case POS_TOP: top = py; break;
    case POS_TOPRIGHT: right = px; top = py; break;
    case POS_LEFT: left = px; break;
    case POS_RIGHT: right = px; break;
    case POS_BOTTOMLEFT: left = px; bottom = py; break;
    case POS_BOTTOM: bottom = py; break;
    case POS_BOTTOMRIGHT: right = px; bottom = py; break;
    default: break;
    }
    // The last point advances even when the result below is refused, so the movement of a refused
    // step is dropped and does not build up.
    m_lastPt = pt;

    // The title needs room above the top edge; the device wants a margin
    // inside the picture and a minimum size.
    if (right - left < 25 || bottom - top < 25 || left < 5 || top < 10 / m_fScale + 5 || right > m_iMaxW - 5
        || bottom > m_iMaxH - 5)
        return;
    // Reached only for a result at least 25 pixels wide and tall, at least 5 from the image's
    // left, right and bottom, and at zoom 1 with a top of at least 15.
    m_rect = QRect(QPoint(left, top), QPoint(right, bottom));
    emit sizeChanged(m_rect, m_type);
}

int LxAuxRect::mouseHover(const QPointF& pt) const
{
    // Unlike hasFocus, this leaves m_hitRegion alone, so hovering never changes what a drag in
    // progress does.
    return m_hidden ? POS_OUTSIDE : getPosType(pt, m_rect);
}

bool LxAuxRect::hasFocus(const QPointF& pt)
{
    // The part is kept even when hidden, but a hidden rectangle never reports focus.
    m_hitRegion = getPosType(pt, m_rect);
    return m_hitRegion != POS_OUTSIDE && !m_hidden;
}
