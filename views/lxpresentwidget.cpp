/*
 * Shows one image, zoomed, offset and centred on m_center, with measurement shapes on top.
 * Optionally it also shows the white-balance and auto-exposure rectangles. takeSize spreads a size
 * change: it resets centre and offset and writes the shared statics of LxShape and, with
 * rectangles, the limits of LxAuxRect; setScale does the same for the zoom. Mouse input goes to
 * the measurement manager while it draws, to the active rectangle while one is dragged, and
 * otherwise to whichever the hover found. Painting moves the origin to the image centre, so shapes
 * and rectangles work in image pixels.
 */
#include "lxpresentwidget.h"

#include "base/maploader.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

LxPresentWidget::LxPresentWidget(bool withAuxRects, QWidget* parent)
    : LxWidget(parent)
    , m_withAuxRects(withAuxRects)
{
    // The paint fills its whole region, so nothing behind it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without rectangles none are made; setAuxRect, hideAuxRect, getFocusedAuxRect and the paint
    // test m_withAuxRects before using them.
    if (!withAuxRects)
        return;
    // The titles are read from g_ml by key.
    m_wbRect = new LxAuxRect(g_ml->value("ids_whitebalance"), Qt::red, AUXRECT_WB, this);
    m_expRect = new LxAuxRect(g_ml->value("ids_autoe"), Qt::green, AUXRECT_EXP, this);
    connect(m_wbRect, &LxAuxRect::sizeChanged, this, &LxPresentWidget::auxRectChanged);
    connect(m_expRect, &LxAuxRect::sizeChanged, this, &LxPresentWidget::auxRectChanged);
}

LxPresentWidget::~LxPresentWidget()
{
    m_activeRect = nullptr;
    delete m_wbRect;
    delete m_expRect;
}

void LxPresentWidget::setScale(double scale)
{
    // A change smaller than 1e-6 is taken as no change and causes no repaint.
    if (std::abs(scale - m_fScale) <= 1e-6)
        return;
    m_fScale = scale;
    // The zoom static is shared by every LxAuxRect, so only a canvas that has rectangles writes
    // it.
    if (m_withAuxRects)
        LxAuxRect::m_fScale = scale;
    update();
}

void LxPresentWidget::setInitSize(int width, int height)
{
    m_image = QImage(width, height, QImage::Format_RGB888);
    m_image.fill(kBackground);
    takeSize(width, height);
}

void LxPresentWidget::takeSize(int width, int height)
{
    m_imageSize = QSize(width, height);
    // The centre rounds down: 1920x1080 gives (959, 539).
    m_center = QPoint((width - 1) / 2, (height - 1) / 2);
    m_offset = QPoint(0, 0);
    // These statics are shared, so the canvas that last took a size sets them for all shapes.
    LxShape::m_fW = width;
    LxShape::m_fH = height;
    if (m_withAuxRects) {
        LxAuxRect::m_iMaxW = width;
        LxAuxRect::m_iMaxH = height;
    }
}

void LxPresentWidget::setXOffset(int x)
{
    m_offset.setX(x);
    update();
}

void LxPresentWidget::setYOffset(int y)
{
    m_offset.setY(y);
    update();
}

void LxPresentWidget::present(const QImage& image)
{
    // A new size makes no grey picture only to drop it: a large picture is
    // neither held twice over nor filled for nothing.
    m_image = QImage();
    if (image.size() != m_imageSize)
        takeSize(image.width(), image.height());
    // Raw frames are copied straight into the live picture, which must
    // therefore keep their layout. Else the picture is shared: whoever
    // writes to it next, the page or the caller, writes to a copy of its own.
    if (m_withAuxRects && image.format() != QImage::Format_RGB888)
        m_image = image.convertToFormat(QImage::Format_RGB888);
    else
        m_image = image;
    update();
}

void LxPresentWidget::present(const void* data, int width, int height)
{
    // A raw frame is taken only into a same-sized 24-bit picture, so setInitSize or
    // present(QImage) must fix the size first; anything else is dropped.
    if (!data || QSize(width, height) != m_imageSize || m_image.format() != QImage::Format_RGB888)
        return;
    // A shared frame is not copied only to be overwritten: a picture of its own is.
    if (!m_image.isDetached())
        m_image = QImage(m_imageSize, QImage::Format_RGB888);
    // bytesPerLine includes the 4-byte row padding, so the source rows must be padded the same
    // way.
    std::memcpy(m_image.bits(), data, static_cast<size_t>(m_image.bytesPerLine()) * static_cast<size_t>(height));
    update();
}

void LxPresentWidget::presentFrame(const QImage& frame)
{
    // The frame is shared, not copied, and only when its size and format already match the
    // picture.
    if (frame.size() != m_imageSize || frame.format() != QImage::Format_RGB888
        || m_image.format() != QImage::Format_RGB888)
        return;
    m_image = frame;
    update();
}

void LxPresentWidget::setAuxRect(eAuxRectType type, const QRect& rect)
{
    if (!m_withAuxRects)
        return;
    (type == AUXRECT_EXP ? m_expRect : m_wbRect)->setAuxRect(rect);
    update();
}

void LxPresentWidget::hideAuxRect(eAuxRectType type, bool hide)
{
    if (!m_withAuxRects)
        return;
    (type == AUXRECT_EXP ? m_expRect : m_wbRect)->setHidden(hide);
    update();
}

QRgb LxPresentWidget::getImageValue(int x, int y) const
{
    // Outside points read as opaque black, so a handle there is drawn white by reverseColor.
    if (!m_image.valid(x, y))
        return qRgba(0, 0, 0, 255);
    return m_image.pixel(x, y);
}

void LxPresentWidget::setWatermark(const QString& text)
{
    m_watermark = text;
    update();
}

LxAuxRect* LxPresentWidget::getFocusedAuxRect(const QPointF& pt)
{
    if (!m_withAuxRects)
        return nullptr;
    // The white-balance rectangle is tested first and wins where the two overlap; the exposure
    // rectangle is then left unasked, keeping its old part.
    if (m_wbRect->hasFocus(pt))
        return m_wbRect;
    if (m_expRect->hasFocus(pt))
        return m_expRect;
    return nullptr;
}

void LxPresentWidget::updateCursor(int pos)
{
    switch (pos) {
    case POS_INSIDE: setCursor(Qt::SizeAllCursor); break;
    case POS_TOP:
    case POS_BOTTOM: setCursor(Qt::SizeVerCursor); break;
    case POS_LEFT:
    case POS_RIGHT: setCursor(Qt::SizeHorCursor); break;
    case POS_TOPRIGHT:
    case POS_BOTTOMLEFT: setCursor(Qt::SizeBDiagCursor); break;
    case POS_TOPLEFT:
    case POS_BOTTOMRIGHT: setCursor(Qt::SizeFDiagCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

QPointF LxPresentWidget::imagePoint(const QMouseEvent* event) const
{
    return mapToImageCoord(QPointF(event->pos()));
}

bool LxPresentWidget::managerDrawing() const
{
    // Only drawing state 1 sends every mouse event to the manager in the handlers below.
    return m_pMManager->drawingState() == 1;
}

void LxPresentWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pt = imagePoint(event);
    if (managerDrawing()) {
        m_pMManager->mouseMove(pt);
    } else if (m_dragging && m_activeRect) {
        m_activeRect->mouseMove(pt);
        update();
    } else {
        if (m_withAuxRects) {
            // Each hover move hit-tests again, and through hasFocus this keeps the part that the
            // next press will drag.
            m_activeRect = getFocusedAuxRect(pt);
            if (!m_dragging && m_activeRect)
                updateCursor(m_activeRect->mouseHover(pt));
        }
        // The manager sees hover moves only when no rectangle is under the pointer.
        if (!m_activeRect)
            m_pMManager->mouseMove(pt);
    }
    LxWidget::mouseMoveEvent(event);
}

void LxPresentWidget::mousePressEvent(QMouseEvent* event)
{
    const QPointF pt = imagePoint(event);
    if (managerDrawing()) {
        m_pMManager->mousePress(event, pt);
    } else {
        // Starting a rectangle drag switches the manager to select mode and drops its current
        // shape, so the drag edits no shape.
        if (event->button() == Qt::LeftButton && m_withAuxRects) {
            if (m_activeRect) {
                m_activeRect->mousePress(pt);
                m_dragging = true;
                update();
                m_pMManager->setMeasureMode(MODE_SELECT);
                m_pMManager->setCurShape(nullptr);
            } else {
                // With no rectangle found by a hover, this press only hit-tests and starts no
                // drag; if it hits one, the manager does not get the press.
                m_activeRect = getFocusedAuxRect(pt);
            }
        }
        if (!m_activeRect)
            m_pMManager->mousePress(event, pt);
    }
    LxWidget::mousePressEvent(event);
}

void LxPresentWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Every release ends a drag and reaches the manager, even one that ended a rectangle drag.
    m_dragging = false;
    m_pMManager->mouseRelease(event, imagePoint(event));
    update();
    LxWidget::mouseReleaseEvent(event);
}

void LxPresentWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks always go to the manager, whatever is under the pointer.
    m_pMManager->mouseDoubleClick(event, imagePoint(event));
}

void LxPresentWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Needed because of WA_OpaquePaintEvent: nothing behind the widget is painted first.
    painter.fillRect(event->rect(), kBackground);
    painter.setRenderHint(QPainter::Antialiasing);

    // Image pixel x lands at the widget centre plus zoom times (x - m_center.x() - offset.x()),
    // and the same holds for y.
    painter.translate((width() - 1) / 2, (height() - 1) / 2);
    painter.scale(m_fScale, m_fScale);
    painter.translate(-m_offset);
    painter.drawImage(QRect(-m_center.x(), -m_center.y(), m_image.width(), m_image.height()), m_image);

    if (m_withAuxRects) {
        // The rectangles subtract m_center to move from image pixels into these painter
        // coordinates.
        m_wbRect->paint(painter, m_center);
        m_expRect->paint(painter, m_center);
    }

    // Shapes read this shared offset while painting, so it is set just before them.
    LxShape::m_offset = -QPointF(m_center);
    // Clipped to the image area, so shapes never draw outside the picture.
    painter.setClipRect(QRect(-m_center,
                              QPoint(m_imageSize.width() - 1 - m_center.x(), m_imageSize.height() - 1 - m_center.y())));
    paintShapes(painter);

    if (m_watermark.isEmpty())
        return;
    // About 20 screen pixels in from the picture's lower right corner, at a
    // constant size on screen.
    painter.setPen(Qt::green);
    QFont font = painter.font();
    font.setWeight(75);
    font.setPointSizeF(10 / m_fScale);
    painter.setFont(font);
    // The margin is divided by the zoom: at zoom 2 it is 10 image pixels, which is 20 on screen;
    // the text box runs from the image centre to that far inside the lower right corner.
    const int margin = static_cast<int>(20 / m_fScale);
    painter.drawText(QRect(0, 0, m_center.x() - margin, m_center.y() - margin), Qt::AlignRight | Qt::AlignBottom,
                     m_watermark);
}
