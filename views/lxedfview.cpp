/*
 * Sends two streams to one LxEdfWidget: live frames go to the corner inset and the engine's fused
 * results go to the main canvas. m_fused latches true once a non-null result of the canvas's image
 * size has been presented. Until then getCurImage yields a null image, so there is nothing to
 * save.
 */
#include "lxedfview.h"

#include "views/lxedfwidget.h"

// Delegating makes the canvas once, so LxProView and m_canvas hold the same widget.
LxEdfView::LxEdfView(QWidget* parent, ePOS corner)
    : LxEdfView(new LxEdfWidget(nullptr, corner), parent)
{
}

LxEdfView::LxEdfView(LxEdfWidget* canvas, QWidget* parent)
    : LxProView(canvas, parent)
    , m_canvas(canvas)
{
}

void LxEdfView::setInitSize(int width, int height)
{
    m_canvas->setInitSize(width, height);
}

void LxEdfView::setProcessing(bool processing)
{
    // The base class is updated first; then the canvas toggles the inset and clears the undo
    // history.
    LxProView::setProcessing(processing);
    m_canvas->setProcessing(processing);
}

void LxEdfView::present(const void* data, int width, int height)
{
    m_canvas->presentAddtionWidget(data, width, height);
}

void LxEdfView::setScale(double scale)
{
    m_canvas->setScale(scale);
}

void LxEdfView::setOffsetY(int y)
{
    m_canvas->setYOffset(y);
}

void LxEdfView::setOffsetX(int x)
{
    m_canvas->setXOffset(x);
}

void LxEdfView::presentResult(void* data, int width, int height)
{
    m_canvas->present(data, width, height);
    // After setInitSize(800, 600), an 800x600 result sets the flag, while a 640x480 one is dropped
    // by present and leaves it as it was.
    m_fused = m_fused || (data && QSize(width, height) == m_canvas->imageSize());
}

QImage LxEdfView::getCurImage()
{
    return m_fused ? LxProView::getCurImage() : QImage();
}
