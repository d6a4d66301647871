/*
 * A still-image view on a canvas without region rectangles. Save state comes from two places: the
 * m_unsaved flag and the undo stack of the measurement manager. A successful save clears the flag
 * and records the new path with the entry print the writer returns.
 */
#include "lximageview.h"

#include "base/saveformat.h"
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
    return resolutionInfo(m_canvas->getMManager()->resolution());
}

bool LxImageView::saveEnabled()
{
    // Either flag is enough: undoable shape edits, or a picture never written to disk.
    return m_canvas->getMManager()->undoStack()->canUndo() || m_unsaved;
}

QImage LxImageView::getCurImage()
{
    // A deep copy, so later changes by the caller never reach the shown picture.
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

bool LxImageView::saveWithFilePath(const QString& path, bool withLayer, QString* reason)
{
    EntriesPrint saved;
    // On failure the flag, path and print stay as they were, and saveImage is given reason to
    // explain why.
    if (!m_canvas->saveImage(path, withLayer, m_path, reason, m_print, &saved))
        return false;
    m_unsaved = false;
    setFilePath(path, saved);
    return true;
}
