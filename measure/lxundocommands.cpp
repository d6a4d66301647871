#include "lxundocommands.h"

#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"

LxCommand::LxCommand(LxMeasureManager* manager, LxShape* shape, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_manager(manager)
    , m_shape(shape)
{
}

LxCommand::LxCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_manager(manager)
    , m_shape(nullptr)
    , m_shapes(shapes)
{
}

QList<LxShape*> LxCommand::shapes() const
{
    return m_shape ? QList<LxShape*>{m_shape} : m_shapes;
}

AddShapeCommand::AddShapeCommand(LxMeasureManager* manager, LxShape* shape)
    : LxCommand(manager, shape)
{
}

void AddShapeCommand::redo()
{
    m_manager->_addShape(m_shape, -1);
}

void AddShapeCommand::undo()
{
    m_manager->_rmShape(m_shape);
}

RemoveShapeCommand::RemoveShapeCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes,
                                       const QList<int>& indices)
    : LxCommand(manager, shapes)
    , m_indices(indices)
{
}

// Removal runs from the highest index down so that the lower ones stay valid.
void RemoveShapeCommand::redo()
{
    m_manager->_rmShape(m_indices);
}

// Re-inserting from the lowest index up puts every shape back at its place.
void RemoveShapeCommand::undo()
{
    for (int i = 0; i < m_shapes.size() && i < m_indices.size(); ++i)
        m_manager->_addShape(m_shapes.at(i), m_indices.at(i));
}

RemoveAllShapesCommand::RemoveAllShapesCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes)
    : LxCommand(manager, shapes)
{
}

void RemoveAllShapesCommand::redo()
{
    m_manager->_rmAllShapes();
}

void RemoveAllShapesCommand::undo()
{
    m_manager->_addAllShapes(m_shapes);
}

SetVisibleCommand::SetVisibleCommand(LxMeasureManager* manager, LxShape* shape, bool visible)
    : LxValueCommand(manager, shape, shape->m_visible, visible)
{
}

void SetVisibleCommand::apply(const bool& value)
{
    m_manager->_setVisible(m_shape, value);
}

SetLockCommand::SetLockCommand(LxMeasureManager* manager, LxShape* shape, bool lock)
    : LxValueCommand(manager, shape, shape->m_locked, lock)
{
}

void SetLockCommand::apply(const bool& value)
{
    m_manager->_setLock(m_shape, value);
}

SetNameCommand::SetNameCommand(LxMeasureManager* manager, LxShape* shape, const QString& name)
    : LxValueCommand(manager, shape, shape->m_name, name)
{
}

void SetNameCommand::apply(const QString& value)
{
    m_manager->_setName(m_shape, value);
}

SetColorCommand::SetColorCommand(LxMeasureManager* manager, LxShape* shape, const QColor& color)
    : LxValueCommand(manager, shape, shape->m_color, color)
{
}

void SetColorCommand::apply(const QColor& value)
{
    m_manager->_setColor(m_shape, value);
}

SetWidthCommand::SetWidthCommand(LxMeasureManager* manager, LxShape* shape, int width)
    : LxValueCommand(manager, shape, shape->m_penWidth, width)
{
}

void SetWidthCommand::apply(const int& value)
{
    m_manager->_setWidth(m_shape, value);
}

SetStyleCommand::SetStyleCommand(LxMeasureManager* manager, LxShape* shape, ePenStyle style)
    : LxValueCommand(manager, shape, static_cast<ePenStyle>(shape->m_penStyle), style)
{
}

void SetStyleCommand::apply(const ePenStyle& value)
{
    m_manager->_setStyle(m_shape, value);
}

SetTextCommand::SetTextCommand(LxMeasureManager* manager, LxShape* shape, const QString& text)
    : LxValueCommand(manager, shape, shape->getText(), text)
{
}

void SetTextCommand::apply(const QString& value)
{
    m_manager->_setText(m_shape, value);
}

SetPtsCommand::SetPtsCommand(LxMeasureManager* manager, LxShape* shape, const QList<QPointF>& pts)
    : LxValueCommand(manager, shape, shape->m_backupPts, pts)
{
}

void SetPtsCommand::apply(const QList<QPointF>& value)
{
    m_manager->_setPts(m_shape, value);
}

SetLabelDiffCommand::SetLabelDiffCommand(LxMeasureManager* manager, LxShape* shape, const QPointF& offset)
    : LxValueCommand(manager, shape, manager->m_labelStart, offset)
{
}

void SetLabelDiffCommand::apply(const QPointF& value)
{
    m_manager->_setLabelDiff(m_shape, value);
}
