/*
 * Forwards each page query (scale, sizes, offset, measuring, current picture) to the one canvas
 * given at construction, and keeps the saved flag and path that saveEnabled and getSavePath rely
 * on. Within this file, only a successful saveWithFilePath sets them.
 */
#include "lxproview.h"

#include "base/saveformat.h"
#include "measure/lxmeasuremanager.h"
#include "views/lxwidget.h"

#include <QHBoxLayout>
#include <QUndoStack>

LxProView::LxProView(LxWidget* canvas, QWidget* parent)
    : LxView(parent)
    , m_proCanvas(canvas)
{
    // Index 0 puts the canvas left of the vertical bar that LxView's constructor already added to
    // this row.
    m_topRow->insertWidget(0, canvas);
    connect(canvas, &LxWidget::postCustomMsg, this, &LxView::customMeasureMsg);
    connect(canvas->getMManager()->undoStack(), &QUndoStack::canUndoChanged, this, &LxView::canUndoChanged);
}

LxProView::~LxProView()
{
    // The canvas is deleted here, before the base destructor runs.
    delete m_proCanvas;
}

void LxProView::resetMManager()
{
    m_proCanvas->resetMManager();
}

LxMeasureManager* LxProView::getMManager()
{
    return m_proCanvas->getMManager();
}

QPointF LxProView::getCenter2Image()
{
    return m_proCanvas->centerToImageCrood();
}

QString LxProView::getCanvResInfo()
{
    return resolutionInfo(m_proCanvas->getMManager()->resolution());
}

bool LxProView::saveEnabled()
{
    // Never saved gives true; once saved, true only while the canvas's undo stack has something to
    // undo.
    return !m_saved || m_proCanvas->getMManager()->undoStack()->canUndo();
}

double LxProView::getScale()
{
    return m_proCanvas->getScale();
}

bool LxProView::closeView(bool save)
{
    // Processing stops before any save prompt, so the stitch page turns its result into a still
    // picture first; save false closes without asking.
    setProcessing(false);
    return !save || saveOnClose();
}

QSize LxProView::getWidgetSize()
{
    return m_proCanvas->size();
}

QSize LxProView::getCanvasSize()
{
    return m_proCanvas->imageSize();
}

QImage LxProView::getCurImage()
{
    return m_proCanvas->image();
}

bool LxProView::saveWithFilePath(const QString& path, bool withLayer, QString* reason)
{
    if (!m_proCanvas->saveImage(path, withLayer, QString(), reason))
        return false;
    // Set only after the canvas reports success; a failed write keeps the previous flag and path.
    m_saved = true;
    m_path = path;
    return true;
}

QString LxProView::getSavePath()
{
    // FITS holds no shapes: a result saved as FITS asks for a file again.
    if (!m_path.isEmpty() && saveSupportFormat(m_path))
        return m_path;
    return LxView::getSavePath();
}

QPoint LxProView::getOffsetPt()
{
    return m_proCanvas->getOffsetPt();
}
