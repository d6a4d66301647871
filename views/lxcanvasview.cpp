/*
 * Passes each of the view's calls on to one LxPresentWidget, built with or without the region
 * rectangles. The view adds no state of its own. The canvas goes first in the top row, which puts
 * it before the scroll bar. Its custom messages and the undo-state changes of its measurement
 * manager are re-emitted as the view's signals.
 */
#include "lxcanvasview.h"

#include "measure/lxmeasuremanager.h"
#include "views/lxpresentwidget.h"

#include <QHBoxLayout>
#include <QUndoStack>

LxCanvasView::LxCanvasView(bool withAuxRects, QWidget* parent)
    : LxView(parent)
    , m_canvas(new LxPresentWidget(withAuxRects, this))
{
    m_topRow->insertWidget(0, m_canvas);
    connect(m_canvas, &LxWidget::postCustomMsg, this, &LxView::customMeasureMsg);
    // The undo stack is read from the manager that exists now, and its canUndoChanged drives the
    // page's save state.
    connect(m_canvas->getMManager()->undoStack(), &QUndoStack::canUndoChanged, this, &LxView::canUndoChanged);
}

LxCanvasView::~LxCanvasView()
{
    // The canvas was given this view as its parent, and is deleted here.
    delete m_canvas;
}

void LxCanvasView::present(const QImage& image)
{
    m_canvas->present(image);
}

void LxCanvasView::setInitSize(int width, int height)
{
    m_canvas->setInitSize(width, height);
}

void LxCanvasView::setInitPicture(const QImage& picture)
{
    // This goes through the same present as a live image, so a picture of a new size resets the
    // canvas size, centre and offset.
    m_canvas->present(picture);
}

void LxCanvasView::resetMManager()
{
    m_canvas->resetMManager();
}

LxMeasureManager* LxCanvasView::getMManager()
{
    return m_canvas->getMManager();
}

QPointF LxCanvasView::getCenter2Image()
{
    // The image pixel under the widget's centre, as computed from zoom and offset.
    return m_canvas->centerToImageCrood();
}

double LxCanvasView::getScale()
{
    return m_canvas->getScale();
}

void LxCanvasView::setWatermark(const QString& text)
{
    m_canvas->setWatermark(text);
}

QString LxCanvasView::getWatermark()
{
    return m_canvas->watermark();
}

void LxCanvasView::setScale(double scale)
{
    m_canvas->setScale(scale);
}

QSize LxCanvasView::getWidgetSize()
{
    return m_canvas->size();
}

QSize LxCanvasView::getCanvasSize()
{
    // This is the image's size in pixels, not the widget's size, which getWidgetSize gives.
    return m_canvas->imageSize();
}

void LxCanvasView::setOffsetY(int y)
{
    m_canvas->setYOffset(y);
}

void LxCanvasView::setOffsetX(int x)
{
    m_canvas->setXOffset(x);
}

QPoint LxCanvasView::getOffsetPt()
{
    return m_canvas->getOffsetPt();
}
