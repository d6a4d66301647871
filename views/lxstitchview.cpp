/*
 * Builds the stitching page around its own LxStitchWidget and passes engine updates, live frames,
 * scale and offsets straight to it. The canvas drives the page back through signals: a canvas size
 * change redoes the scroll bars at the current scale and announces canvChanged, track mode enables
 * or disables both bars, and in track mode the canvas sets the bar values itself. Switching
 * processing off ends the stitch after the base records the flag.
 */
#include "lxstitchview.h"

#include "views/lxstitchwidget.h"

#include <QScrollBar>

// Delegates to the private constructor so one new canvas reaches both LxProView, which owns it,
// and m_stitchWidget.
LxStitchView::LxStitchView(QWidget* parent)
    : LxStitchView(new LxStitchWidget, parent)
{
}

LxStitchView::LxStitchView(LxStitchWidget* canvas, QWidget* parent)
    : LxProView(canvas, parent)
    , m_stitchWidget(canvas)
{
    connect(canvas, &LxStitchWidget::canvasSizeChanged, this, &LxStitchView::onCanvasSizeChanged);
    connect(canvas, &LxStitchWidget::trackModeChanged, this, &LxStitchView::onTrackModeChanged);
    // The canvas sends values already divided by 10, the bar unit LxView's handlers multiply back
    // by 10.
    connect(canvas, &LxStitchWidget::changeVerScrollValue, m_vBar, &QScrollBar::setValue);
    connect(canvas, &LxStitchWidget::changeHorScrollValue, m_hBar, &QScrollBar::setValue);
    // Called after the connects, so onTrackModeChanged already disables both bars at start.
    canvas->setTrack(true);
}

void LxStitchView::setInitSize(int width, int height)
{
    m_stitchWidget->setInitSize(width, height);
}

void LxStitchView::setProcessing(bool processing)
{
    LxProView::setProcessing(processing);
    // Only switching off ends the stitch; switching on just records the flag.
    if (!processing)
        m_stitchWidget->endStitch();
}

void LxStitchView::present(const void* data, int width, int height)
{
    m_stitchWidget->present(data, width, height);
}

void LxStitchView::setScale(double scale)
{
    m_stitchWidget->setScale(scale);
}

QSize LxStitchView::getFrameSize()
{
    const QSize canvas = getCanvasSize();
    if (!m_processing)
        return canvas;
    // A 4000 x 3000 canvas while processing gives 1000 x 750 for fitWindow.
    return QSize(qRound(canvas.width() / 4.0), qRound(canvas.height() / 4.0));
}

void LxStitchView::setOffsetY(int y)
{
    m_stitchWidget->setYOffset(y);
}

void LxStitchView::setOffsetX(int x)
{
    m_stitchWidget->setXOffset(x);
}

void LxStitchView::installProcessor(CLxProcessor* processor)
{
    m_stitchWidget->installProcessor(processor);
}

void LxStitchView::present(void* canvas, int canvasW, int canvasH, int frameW, int frameH, int x, int y, int quality,
                           float sharpness, bool bupdate, bool bsize)
{
    m_stitchWidget->present(canvas, canvasW, canvasH, frameW, frameH, x, y, quality, sharpness, bupdate, bsize);
}

void LxStitchView::setExpandNotice(bool on)
{
    m_stitchWidget->setExpandNotice(on);
}

void LxStitchView::onCanvasSizeChanged(double scale)
{
    updateScrollBar(scale);
    emit canvChanged();
}

void LxStitchView::onTrackModeChanged(bool bTrack)
{
    // In track mode the bars only follow the frame, so the user cannot drag them.
    m_vBar->setEnabled(!bTrack);
    m_hBar->setEnabled(!bTrack);
}
