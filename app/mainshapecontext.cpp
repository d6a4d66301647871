/*
 * Answers shapes' questions from the main window's state: the current view's zoom and visible
 * part, its resolution and unit, its stored default pens, and a property dialog for each edit.
 */
#include "mainshapecontext.h"

#include "app/mainwindow.h"
#include "measuretools/infodialog.h"
#include "views/lxview.h"

double MainShapeContext::viewScale() const
{
    // With no current view the scale is 0.
    return m_window->m_curView ? m_window->m_curView->getScale() : 0;
}

double MainShapeContext::resolution() const
{
    return m_window->getResolution();
}

eUnit MainShapeContext::unit() const
{
    return static_cast<eUnit>(m_window->getUnit());
}

tagShapeProperty MainShapeContext::defaultProperty(eShapeType type) const
{
    // Types outside the stored list fall back to the base class's default.
    if (type >= 0 && type < m_window->m_shapeProps.size())
        return m_window->m_shapeProps.at(type);
    return LxShapeContext::defaultProperty(type);
}

bool MainShapeContext::visibleImagePart(QPointF* centre, double* width) const
{
    LxView* view = m_window->m_curView;
    if (!view)
        return false;
    *centre = view->getCenter2Image();
    *width = view->getWidth2Image();
    return true;
}

QWidget* MainShapeContext::dialogParent() const
{
    return m_window;
}

bool MainShapeContext::editShapeInfo(tagShapeItem* item) const
{
    InfoDialog dialog(m_window);
    dialog.setShapeItem(*item);
    // A cancelled dialog leaves the item untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *item = dialog.shapeItem();
    return true;
}
