#include "lximageview.h"

#include "app/maploader.h"
#include "app/saveformat.h"
#include "measure/lxmeasuremanager.h"
#include "views/lxpresentwidget.h"

#include <QUndoStack>

LxImageView::LxImageView(bool unsaved, QWidget* parent)
    : LxCanvasView(false, parent)
    , m_unsaved(unsaved)
{
}

QString LxImageView::getCanvResInfo()
{
    const double resolution = m_canvas->getMManager()->resolution();
    const QString value = resolution > 0 ? QString::number(resolution, 'f', 2) : QStringLiteral("NA");
    return g_ml->value("ids_res") + QStringLiteral(": ") + value + QLatin1Char(' ') + g_ml->value("IDD_CALIBRATE.pm");
}

bool LxImageView::saveEnabled()
{
    return m_canvas->getMManager()->undoStack()->canUndo() || m_unsaved;
}

QImage LxImageView::getCurImage()
{
    return m_canvas->image().copy();
}

bool LxImageView::supportMeasure()
{
    return !isFitsName(m_path);
}

bool LxImageView::closeView(bool save)
{
    return !save || saveOnClose();
}

QString LxImageView::getSavePath()
{
    if (!m_path.isEmpty() && saveSupportFormat(m_path))
        return m_path;
    return LxView::getSavePath();
}

bool LxImageView::saveWithFilePath(const QString& path, bool withLayer)
{
    if (!m_canvas->saveImage(path, withLayer))
        return false;
    m_unsaved = false;
    m_path = path;
    return true;
}
