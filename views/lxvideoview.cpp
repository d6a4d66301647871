/*
 * Wraps a canvas with region rectangles created by LxCanvasView, forwards frames and rectangle
 * calls to it and re-emits its auxRectChanged as the page's own; closing emits close with the page
 * type and never refuses.
 */
#include "lxvideoview.h"

#include "views/lxpresentwidget.h"

LxVideoView::LxVideoView(QWidget* parent)
    : LxCanvasView(true, parent)
{
    connect(m_canvas, &LxPresentWidget::auxRectChanged, this, &LxVideoView::auxRectChanged);
}

void LxVideoView::present(const void* data, int width, int height)
{
    m_canvas->present(data, width, height);
}

void LxVideoView::presentFrame(const QImage& frame)
{
    m_canvas->presentFrame(frame);
}

bool LxVideoView::closeView(bool)
{
    emit close(type());
    return true;
}

void LxVideoView::setAuxRect(eAuxRectType type, const QRect& rect)
{
    m_canvas->setAuxRect(type, rect);
}

void LxVideoView::hideAuxRect(eAuxRectType type, bool hide)
{
    m_canvas->hideAuxRect(type, hide);
}
