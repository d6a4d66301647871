/*
 * Runs the stitching canvas in two modes chosen by m_started. While a stitch runs, the engine
 * present records the frame's place, size, colour and sharpness, recomputes the visible canvas
 * rectangle and reads it from the engine's blend, already scaled, into m_roiImage; the camera
 * present copies the live frame that paintFrame draws over it. View changes (scale, offset,
 * resize, track toggle) only set m_roiDirty, and the next engine update refetches. endStitch stops
 * the engine, crops the stitched area into m_image and switches painting to that picture; shapes
 * are drawn in both modes.
 */
#include "lxstitchwidget.h"

#include "base/maploader.h"
#include "camera/capturehost.h"
#include "imagepro/livestitch/lxprocessor.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QColor kBarGrey(98, 98, 98);

// Start and extent of the visible span on one axis: the wanted start kept
// inside the canvas, or the whole canvas when it is narrower than the view.
void visibleSpan(int wanted, int visible, int canvas, int& start, int& extent)
{
    // Wanted 900, visible 500, canvas 1200 gives start 700, extent 500; a canvas of 300 gives
    // start 0, extent 300.
    if (canvas >= visible) {
        start = std::clamp(wanted, 0, canvas - visible);
        extent = visible;
    } else {
        start = 0;
        extent = canvas;
    }
}

}  // namespace

LxStitchWidget::LxStitchWidget(QWidget* parent)
    : LxWidget(parent)
    , m_font(QApplication::font())
{
    m_font.setPixelSize(32);
}

void LxStitchWidget::setCanvasSize(int width, int height)
{
    m_imageSize = QSize(width, height);
    // A 5 x 4 canvas has centre (2, 1); paintEvent draws the picture at minus this centre.
    m_center = QPoint((width - 1) / 2, (height - 1) / 2);
    // Static members of LxShape: every shape sees the size set here last.
    LxShape::m_fW = width;
    LxShape::m_fH = height;
}

void LxStitchWidget::viewChanged()
{
    // During a stitch nothing is read here; the flag makes the next updateRoiImage refetch.
    if (m_started)
        m_roiDirty = true;
    else
        update();
}

void LxStitchWidget::setScale(const double& scale)
{
    // Differences within 1e-6 count as the same zoom and mark nothing dirty.
    if (std::abs(scale - m_fScale) <= 1e-6)
        return;
    m_fScale = scale;
    viewChanged();
}

void LxStitchWidget::setInitSize(int width, int height)
{
    setCanvasSize(width, height);
    // Centres on the current frame: frame x 100, width 200, canvas width 1000 gives 100 + 100 -
    // 500 = -300. No repaint or refetch is asked for.
    m_offset = m_started ? QPoint(m_framePos.x() + m_frameSize.width() / 2 - width / 2,
                                  m_framePos.y() + m_frameSize.height() / 2 - height / 2)
                         : QPoint(0, 0);
}

void LxStitchWidget::setXOffset(int x)
{
    m_offset.setX(x);
    viewChanged();
}

void LxStitchWidget::setYOffset(int y)
{
    m_offset.setY(y);
    viewChanged();
}

void LxStitchWidget::present(void* canvas, int canvasW, int canvasH, int frameW, int frameH, int x, int y,
                             int quality, float sharpness, bool bupdate, bool bsize)
{
    // A null canvas pointer or no installed engine drops the update before any state changes.
    if (!canvas || !m_processor)
        return;
    // The first accepted update switches painting and viewChanged to stitch mode.
    m_started = true;
    m_framePos = QPoint(x, y);
    m_frameSize = QSize(frameW, frameH);

    // bsize forces the re-centre even at an unchanged size; the signal lets the page redo its
    // scroll bars.
    if (QSize(canvasW, canvasH) != m_imageSize || bsize) {
        setCanvasSize(canvasW, canvasH);
        m_offset = QPoint(x + frameW / 2 - canvasW / 2, y + frameH / 2 - canvasH / 2);
        emit canvasSizeChanged(m_fScale);
    }

    switch (quality) {
    case eStitchMatched: m_frameColor = QColor(255, 255, 0); break;
    case eStitchLost: m_frameColor = QColor(255, 0, 0); break;
    default: m_frameColor = QColor(0, 255, 0); break;
    }
    // Sharpness of about 0.01 or less becomes 0, which hides the bar in paintFrame.
    m_sharpness = sharpness - 0.01f > 1e-6f ? sharpness : 0.0f;

    // A frame with both sizes 0, or placed at (0, 0), fetches nothing; the screen still repaints.
    if ((frameW != 0 || frameH != 0) && m_framePos != QPoint(0, 0))
        updateRoiImage(bupdate);
    update();
}

QImage readMosaic(CLxBlend& blend, int width, int height, const QRect& part)
{
    QImage picture(width, height, QImage::Format_RGB888);
    QImage coverage(width, height, QImage::Format_Grayscale8);
    // Colour and coverage are read for the same part and size; a failed allocation or either
    // failed read gives a null image.
    if (picture.isNull() || coverage.isNull()
        || !blend.getData(picture.bits(), width, height, part.x(), part.y(), part.width(), part.height())
        || !blend.getCoverage(coverage.bits(), width, height, part.x(), part.y(), part.width(), part.height()))
        return QImage();
    // The scan stops at the first uncovered pixel; fully covered parts come back as RGB888 without
    // conversion.
    bool whole = true;
    for (int y = 0; y < height && whole; ++y)
        whole = std::all_of(coverage.constScanLine(y), coverage.constScanLine(y) + width, [](uchar c) { return c; });
    if (whole)
        return picture;
    // Where no frame fell there is no picture: transparent, and black beneath
    // for the formats and views that have no transparency.
    QImage mosaic = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const uchar* covered = coverage.constScanLine(y);
        auto* pixels = reinterpret_cast<QRgb*>(mosaic.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (!covered[x])
                pixels[x] = 0;
    }
    return mosaic;
}

void LxStitchWidget::present(const void* frame, int width, int height)
{
    // Live frames wait for a started stitch and a visible rectangle, since paintFrame places them
    // relative to m_roiRect.
    if (!frame || !m_started || m_roiRect.isEmpty() || width <= 0 || height <= 0)
        return;
    // Reallocated only on a size change, so frames of a steady size reuse the buffer.
    if (m_liveImage.size() != QSize(width, height))
        m_liveImage = QImage(width, height, QImage::Format_RGB888);
    if (m_liveImage.isNull())
        return;  // no memory for the frame
    // QImage pads RGB888 rows to 4 bytes as the source does: width 641 gives 1923 bytes padded to
    // 1924 per row.
    std::memcpy(m_liveImage.bits(), frame,
                static_cast<size_t>(m_liveImage.bytesPerLine()) * static_cast<size_t>(height));
    update();
}

void LxStitchWidget::calcRoiRect(const int& x, const int& y, const int& w, const int& h)
{
    const int W = m_imageSize.width(), H = m_imageSize.height();
    // Visible extent in canvas pixels: an 800-pixel widget at scale 0.5 sees 1600.
    const int vw = static_cast<int>(width() / m_fScale);
    const int vh = static_cast<int>(height() / m_fScale);
    // Track mode centres on the frame; free mode on the canvas centre plus the offset.
    const int wantedX = m_track ? x + w / 2 - vw / 2 : W / 2 + m_offset.x() - vw / 2;
    const int wantedY = m_track ? y + h / 2 - vh / 2 : H / 2 + m_offset.y() - vh / 2;
    int left, top, extentX, extentY;
    visibleSpan(wantedX, vw, W, left, extentX);
    visibleSpan(wantedY, vh, H, top, extentY);
    m_roiRect = QRect(left, top, extentX, extentY);
    if (!m_track)
        return;
    // Track mode writes back the clamped rectangle's centre as the offset, so free scrolling later
    // starts from this view.
    m_offset = QPoint((m_roiRect.left() + m_roiRect.right()) / 2, (m_roiRect.top() + m_roiRect.bottom()) / 2)
        - m_center;
    // Integer division: an offset of -35 sends -3.
    emit changeHorScrollValue(m_offset.x() / 10);
    emit changeVerScrollValue(m_offset.y() / 10);
}

void LxStitchWidget::updateRoiImage(bool force)
{
    // Each fetch reads and scales from the engine, so it runs only when forced, dirty or tracking.
    if (!force && !m_roiDirty && !m_track)
        return;
    m_roiDirty = false;
    calcRoiRect(m_framePos.x(), m_framePos.y(), m_frameSize.width(), m_frameSize.height());
    // Fetch size in screen pixels: a 1600-wide rectangle at 0.5 gives 800, so paintEvent draws
    // m_roiImage unscaled.
    const int w = static_cast<int>(m_roiRect.width() * m_fScale);
    const int h = static_cast<int>(m_roiRect.height() * m_fScale);
    if (w <= 0 || h <= 0 || !m_processor) {
        m_roiImage = QImage();
        return;
    }
    // While the engine grows its canvas there is nothing to read: the old
    // picture stays until the next update fetches again.
    QImage view = readMosaic(m_processor->m_blend, w, h, m_roiRect);
    if (view.isNull()) {
        // Stays dirty so the next update retries even when not forced.
        m_roiDirty = true;
        return;
    }
    m_roiImage = view;
}

void LxStitchWidget::endStitch()
{
    // Leaving stitch mode first makes paintEvent and viewChanged treat the canvas as a still
    // picture; shapes from the run are removed.
    m_started = false;
    m_track = false;
    m_roiDirty = false;
    emit trackModeChanged(false);
    m_pMManager->rmAllObjects();

    if (!m_processor)
        return;
    CLxProcessor* engine = m_processor;
    // Cleared before stopping, so no later present or fetch uses the stopped engine.
    m_processor = nullptr;
    engine->stopProcess();
    int x = 0, y = 0, w = 0, h = 0;
    engine->getCropParams(x, y, w, h);
    // An empty crop leaves no new picture and keeps the previous canvas size.
    if (w == 0 || h == 0)
        return;

    setCanvasSize(w, h);
    // Offset 0 shows the crop centred.
    m_offset = QPoint(0, 0);
    emit canvasSizeChanged(m_fScale);
    // Never show or save unread pixels: a failed read leaves no picture.
    m_image = readMosaic(engine->m_blend, w, h, QRect(x, y, w, h));
    if (!m_image.isNull()) {
        update();
        return;
    }
    // A failed read reports a message and repaints with no picture.
    LxCaptureHost::current().tell(g_ml->value("ids_stitchfail"));
    update();
}

void LxStitchWidget::setTrack(const bool& on)
{
    m_track = on;
    if (m_started)
        m_roiDirty = true;
    emit trackModeChanged(on);
}

void LxStitchWidget::setExpandNotice(bool on)
{
    m_showExpandNotice = on;
    update();
}

void LxStitchWidget::mousePressEvent(QMouseEvent* event)
{
    m_pMManager->mousePress(event, mapToImageCoord(QPointF(event->pos())));
    LxWidget::mousePressEvent(event);
}

void LxStitchWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_pMManager->mouseRelease(event, mapToImageCoord(QPointF(event->pos())));
    LxWidget::mouseReleaseEvent(event);
}

void LxStitchWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_pMManager->mouseDoubleClick(event, mapToImageCoord(QPointF(event->pos()))))
        return;
    // A double click no shape handled toggles the same track state setTrack sets.
    m_track = !m_track;
    if (m_started)
        m_roiDirty = true;
    emit trackModeChanged(m_track);
}

void LxStitchWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_pMManager->mouseMove(mapToImageCoord(QPointF(event->pos())));
    LxWidget::mouseMoveEvent(event);
}

void LxStitchWidget::resizeEvent(QResizeEvent* event)
{
    LxWidget::resizeEvent(event);
    // A new widget size changes the visible span, so the next update refetches.
    if (m_started)
        m_roiDirty = true;
}

void LxStitchWidget::paintFrame(QPainter& painter)
{
    const int lw = m_liveImage.width(), lh = m_liveImage.height();
    // Frame corners around its centre: a 5-wide frame spans a = -2 to r = 2.
    const int a = -((lw - 1) / 2), t = -((lh - 1) / 2);
    const int r = a + lw - 1, b = t + lh - 1;
    painter.scale(m_fScale, m_fScale);
    // Added to paintEvent's widget-centre translate: moves by the frame centre minus the rectangle
    // centre in canvas pixels, so the frame lands where the engine placed it.
    painter.translate(m_framePos.x() + m_frameSize.width() / 2 - (m_roiRect.left() + m_roiRect.right()) / 2,
                      m_framePos.y() + m_frameSize.height() / 2 - (m_roiRect.top() + m_roiRect.bottom()) / 2);
    painter.drawImage(QPoint(a, t), m_liveImage);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_frameColor, 6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // A 6-wide pen centred 3 pixels out puts the outline just outside the frame.
    painter.drawRect(QRectF(QPointF(a - 3, t - 3), QPointF(r + 3, b + 3)));

    if (m_sharpness > std::numeric_limits<float>::epsilon()) {
        painter.setPen(QPen(kBarGrey, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Bar above the frame; the fill is (lw + 4) * sharpness wide, so 0.5 on a 100-wide frame
        // fills 52.
        painter.drawRect(QRectF(QPointF(a - 2, t - 35), QPointF(r + 2, t - 12)));
        painter.setBrush(kBarGrey);
        painter.drawRect(QRectF(QPointF(a - 2, t - 35),
                                QPointF(a - 3 + static_cast<int>((lw + 4) * m_sharpness), t - 12)));
        painter.setBrush(Qt::NoBrush);
    }

    if (m_showExpandNotice) {
        // The text keeps its size on screen whatever the zoom.
        QFont font = m_font;
        font.setPointSizeF(20 / m_fScale);
        painter.setFont(font);
        painter.setPen(QColor(Qt::red));
        const int th = QFontMetrics(font).height();
        // Drawn at the frame's bottom, 10 pixels in from each side.
        painter.drawText(QRectF(a + 10, b + 1 - th - 10, lw - 20, th), g_ml->value("ids_stitchexpand"), QTextOption());
    }
}

void LxStitchWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(event->rect(), kBackground);
    const QPoint widgetCenter((width() - 1) / 2, (height() - 1) / 2);
    painter.translate(widgetCenter);

    if (m_started) {
        // Already at screen scale, so it is centred on the widget without the painter's scale.
        if (!m_roiImage.isNull())
            painter.drawImage(QPoint(-((m_roiImage.width() - 1) / 2), -((m_roiImage.height() - 1) / 2)), m_roiImage);
        if (!m_liveImage.isNull() && !m_roiRect.isEmpty()) {
            painter.save();
            paintFrame(painter);
            painter.restore();
        }
    } else if (!m_image.isNull()) {
        painter.save();
        // Still mode: scale, shift by the offset, then draw the picture with its centre at the
        // origin.
        painter.scale(m_fScale, m_fScale);
        painter.translate(-m_offset);
        painter.drawImage(-m_center, m_image);
        painter.restore();
    }

    // Shapes are drawn in canvas coordinates with the still picture's scale and offset, in either
    // mode.
    painter.scale(m_fScale, m_fScale);
    painter.translate(-m_offset);
    // Static shape offset: the canvas origin sits at minus the centre in painter space.
    LxShape::m_offset = -QPointF(m_center);
    // Clipped to the canvas bounds so shapes stop at the picture's edge.
    painter.setClipRect(QRect(-m_center, QPoint(m_imageSize.width() - 1 - m_center.x(),
                                                 m_imageSize.height() - 1 - m_center.y())));
    paintShapes(painter);
}
