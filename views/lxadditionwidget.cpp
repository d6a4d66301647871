/*
 * Keeps a copy of the latest live frame as a 24-bit picture and scales it to the widget's
 * rectangle on each paint. present sizes the picture through initSize before any bytes are copied
 * into it. The mouse handlers turn a drag into corner signals. mouseMoveEvent finds the parent's
 * corner zone under the pointer and keeps it in m_corner. mouseReleaseEvent reports that corner
 * unless the drag ended over none.
 */
#include "lxadditionwidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstring>

LxAdditionWidget::LxAdditionWidget(QWidget* parent, ePOS corner)
    : QWidget(parent)
    , m_corner(corner)
{
}

void LxAdditionWidget::present(const void* data, int width, int height)
{
    if (!data || width <= 0 || height <= 0)
        return;
    if (QSize(width, height) != m_imageSize)
        initSize(width, height);
    if (m_image.isNull())
        return;  // no memory for the picture
    // A Format_RGB888 row is padded to a multiple of 4 bytes, so the source must be padded the
    // same way; a width of 301 gives 903 bytes of pixels and 904 per row.
    std::memcpy(m_image.bits(), data, static_cast<size_t>(m_image.bytesPerLine()) * static_cast<size_t>(height));
    update();
}

void LxAdditionWidget::initSize(int width, int height)
{
    m_image = QImage(width, height, QImage::Format_RGB888);
    // This grey shows only when initSize is called on its own, because present overwrites it at
    // once.
    m_image.fill(QColor(171, 171, 171));
    m_imageSize = QSize(width, height);
}

void LxAdditionWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::ClosedHandCursor);
}

void LxAdditionWidget::mouseReleaseEvent(QMouseEvent*)
{
    setCursor(Qt::OpenHandCursor);
    // A release with no corner-zone move since the last one reports the corner kept from before,
    // which at first is the constructor's.
    if (m_corner != POS_OUTSIDE)
        emit regionDidChange(static_cast<ePOS>(m_corner));
}

void LxAdditionWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* canvas = parentWidget();
    // Pointer moves with no button held are ignored, so only drags pick a zone.
    if (event->buttons() == Qt::NoButton || !canvas)
        return;
    // The zones are in the canvas's coordinates, so the pointer is mapped into the parent first.
    const QPoint pt = mapToParent(event->pos());
    const int w = width(), h = height(), cw = canvas->width(), ch = canvas->height();
    // In this order: where zones overlap on a small canvas, the first wins.
    const struct {
        QRect zone;
        ePOS corner;
    } zones[] = {
        {QRect(0, ch - h, w, h), POS_BOTTOMLEFT},
        {QRect(0, 0, w, h), POS_TOPLEFT},
        {QRect(cw - w, 0, w, h), POS_TOPRIGHT},
        {QRect(cw - w, ch - h, w, h), POS_BOTTOMRIGHT},
    };
    // With a 500x400 canvas and a 300x200 inset, the point (250,100) lies in both the top-left and
    // top-right zones; top-left comes first and wins.
    for (const auto& z : zones) {
        if (z.zone.contains(pt)) {
            m_corner = z.corner;
            emit regionWillChange(z.zone);
            return;
        }
    }
    m_corner = POS_OUTSIDE;
    emit regionWillChange(QRect());
}

void LxAdditionWidget::enterEvent(QEvent*)
{
    setCursor(Qt::OpenHandCursor);
}

void LxAdditionWidget::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_image, m_image.rect());
}
