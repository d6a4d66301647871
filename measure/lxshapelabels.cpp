// The calibrated side of a shape: label boxes and texts, and the
// information record. Measures stay in pixels until they get here.
#include "lxshape.h"

#include "base/units.h"
#include "measure/shapecontext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

const QChar kDegree(0x00B0);
const QChar kSquared(0x00B2);

// A resolution read from a file may be anything; only a usable one calibrates.
bool calibrated(double resolution)
{
    return resolution > 0 && std::isfinite(resolution);
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

}  // namespace

double LxShape::pixel2UnitRatio()
{
    const LxShapeContext& context = LxShapeContext::current();
    const double resolution = context.resolution();
    return calibrated(resolution) ? px2UnitRatio(resolution, context.unit()) : 1;
}

const LxShape::LabelText& LxShape::labelText(const QString& text, int line) const
{
    line = std::max(line, 0);
    if (m_labelTexts.size() <= line)
        m_labelTexts.resize(line + 1);
    LabelText& kept = m_labelTexts[line];
    if (kept.layout && kept.text == text && kept.font == m_font)
        return kept;
    // One line, left to right, as wide as drawText makes an unwrapped one;
    // trailing spaces count, as they do in the advance.
    auto layout = std::make_shared<QTextLayout>(text, m_font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine first = layout->createLine();
    if (first.isValid()) {
        first.setLineWidth(0x01000000);
        first.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    kept.text = text;
    kept.font = m_font;
    // The line's width is the sum of the advances QFontMetricsF adds up.
    kept.width = first.isValid() ? first.naturalTextWidth() : 0;
    kept.layout = std::move(layout);
    return kept;
}

QRectF LxShape::getLabelRect(QString text, int line) const
{
    const QFontMetricsF metrics(m_font);
    const double w = labelText(text, line).width;
    const double h = 1.2 * metrics.height();
    const QPointF root = getLabelRoot();
    return QRectF(m_labelOffset.x() + root.x() - 0.5 * w, m_labelOffset.y() + root.y() - h * (line + 1), w, h);
}

QString LxShape::getLabelName(eLabel item) const
{
    // Scale bars and calibration lines show a bare value.
    if (m_type == SHAPE_SCALEBAR || m_type == SHAPE_CALIBRATION)
        return QString();
    switch (item) {
    case LABEL_PERIMETER: return QStringLiteral("P");
    case LABEL_AREA: return QStringLiteral("A");
    case LABEL_LONGAXIS: return QStringLiteral("a");
    case LABEL_SHORTAXIS: return QStringLiteral("b");
    case LABEL_LENGTH: return QStringLiteral("L");
    case LABEL_DISTANCE: return QStringLiteral("D");
    case LABEL_DIAMETER: return QStringLiteral("d");
    case LABEL_WIDTH: return QStringLiteral("W");
    default: return QStringLiteral("");
    }
}

QString LxShape::getLabelValue(eLabel item, int index) const
{
    const double r = pixel2UnitRatio();
    switch (item) {
    case LABEL_PERIMETER: return twoDecimals(getPerimeter() * r);
    case LABEL_AREA: return twoDecimals(getArea() * r * r);
    case LABEL_LONGAXIS: return twoDecimals(getLongAxis() * r);
    case LABEL_SHORTAXIS: return twoDecimals(getShortAxis() * r);
    case LABEL_LENGTH: {
        const double v = (index == 2 ? getLength2() : getLength()) * r;
        // A scale bar of a whole length reads without decimals; fmod by 0
        // is NaN, so a bar of length 0 keeps them.
        if (m_type == SHAPE_SCALEBAR && std::fmod(v, std::trunc(v)) == 0)
            return QString::number(v, 'f', 0);
        return twoDecimals(v);
    }
    case LABEL_POSITION: {
        const QPointF p = getPosition();
        return QStringLiteral("(") + twoDecimals(p.x() * r) + QStringLiteral(",") + twoDecimals(p.y() * r)
            + QStringLiteral(")");
    }
    case LABEL_ANGLE: return twoDecimals(getAngle()) + kDegree;
    case LABEL_DISTANCE: return twoDecimals(getDistance() * r);
    case LABEL_DIAMETER: return twoDecimals((index == 2 ? getDiameter2() : getDiameter()) * r);
    case LABEL_WIDTH: return twoDecimals(getWidth() * r);
    default: return QString();
    }
}

QString LxShape::getLabelText(eLabel item, int index) const
{
    QString name = getLabelName(item);
    if (index > 0)
        name += QString::number(index);
    const LxShapeContext& context = LxShapeContext::current();
    // Values the ratio leaves in pixels are labelled in pixels.
    QString unit = getUnitStr(calibrated(context.resolution()) ? context.unit() : UNIT_PIXEL);
    if (item == LABEL_AREA)
        unit += kSquared;

    QString text = QStringLiteral(" ") + name;
    if (!name.isEmpty())
        text += QStringLiteral(" = ");
    text += getLabelValue(item, index);
    if (item != LABEL_ANGLE)
        text += QStringLiteral(" ") + unit;
    return text + QStringLiteral(" ");
}

QRectF LxShape::labelStackRect(const QList<LabelLine>& stack) const
{
    // United and aligned to whole pixels in floating point: a label far out
    // (an offset read from a file) would overflow integer rectangles.
    QRectF united;
    for (int line = 0; line < stack.size(); ++line) {
        const LabelLine& l = stack.at(line);
        united |= getLabelRect(getLabelText(l.item, l.index), line);
    }
    if (united.isNull())
        return QRectF(0, 0, 0, 0);
    const double left = std::floor(united.left());
    const double top = std::floor(united.top());
    return QRectF(left, top, std::ceil(united.right()) - left, std::ceil(united.bottom()) - top);
}

void LxShape::paintLabelStack(QPainter& painter, const QList<LabelLine>& stack) const
{
    if (stack.isEmpty() || m_labelsHeld)
        return;
    painter.setPen(QPen(Qt::red));
    for (int line = 0; line < stack.size(); ++line) {
        const LabelLine& l = stack.at(line);
        const QString text = getLabelText(l.item, l.index);
        drawLabelLine(painter, getLabelRect(text, line), text, line);
    }
}

void LxShape::drawLabelText(QPainter& painter, const QRectF& box, const QString& text)
{
    if (m_labelsHeld)
        return;
    painter.drawText(box.translated(m_offset), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void LxShape::drawLabelLine(QPainter& painter, const QRectF& box, const QString& text, int line) const
{
    if (m_labelsHeld)
        return;
    const LabelText& kept = labelText(text, line);
    QTextLine laid = kept.layout->lineCount() == 1 ? kept.layout->lineAt(0) : QTextLine();
    // The kept layout is in the shape's font at the screen's resolution: a
    // painter whose font resolves otherwise (another family, a device of
    // another resolution), or that lays out right to left, draws as
    // drawText does.
    const QFont& font = painter.font();
    if (!laid.isValid() || text.isEmpty() || painter.pen().style() == Qt::NoPen
        || painter.layoutDirection() != Qt::LeftToRight || font != m_font
        || QFontMetricsF(font).height() != QFontMetricsF(m_font).height()) {
        drawLabelText(painter, box, text);
        return;
    }
    // Where drawText puts it: the line's height centred in the box.
    const QRectF r = box.translated(m_offset);
    const double height = laid.ascent() + laid.descent();
    const QPointF at(r.x(), r.y() + (r.height() - height) / 2);
    const bool clip = !r.contains(QRectF(at, QSizeF(laid.naturalTextWidth(), height)));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    laid.draw(&painter, at);
    if (clip)
        painter.restore();
}

void LxShape::getInfo(const int& index, tagShapeItem* item)
{
    const double r = pixel2UnitRatio();
    item->index = index;
    item->type = m_type;
    item->name = m_name;
    item->visible = m_visible;
    item->lock = m_locked;
    item->lineWidth = m_penWidth;
    item->lineStyle = m_penStyle;
    item->lineColor = m_color;
    item->label = m_label;
    item->text = getText();
    item->start = getStartPt() * r;
    item->end = getEndPt() * r;
    item->center = getCenterPt() * r;
    item->width = getWidth() * r;
    item->length = getLength() * r;
    item->angle = getAngle();
    item->distance = getDistance() * r;
    item->diameter = getDiameter() * r;
    item->perimeter = getPerimeter() * r;
    item->area = getArea() * r * r;
}
