/*
 * Implements the shape-list commands. Each redo and undo forwards to one of the manager's
 * underscore primitives, either with the single shape or with the list the command was built with.
 */
#include "lxundocommands.h"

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
    // A single-shape command reports a one-element list; a list command reports m_shapes.
    return m_shape ? QList<LxShape*>{m_shape} : m_shapes;
}

AddShapeCommand::AddShapeCommand(LxMeasureManager* manager, LxShape* shape)
    : LxCommand(manager, shape)
{
}

void AddShapeCommand::redo()
{
    // An index of -1 appends the shape at the end of the list.
    m_manager->_addShape(m_shape, -1);
}

void AddShapeCommand::undo()
{
    // Removes the shape by pointer, wherever it sits by then.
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
    // Pairs the i-th shape with the i-th index; if the two lists differ in length, the surplus of
    // the longer is skipped.
    for (int i = 0; i < m_shapes.size() && i < m_indices.size(); ++i)
        m_manager->_addShape(m_shapes.at(i), m_indices.at(i));
}

AddAllShapesCommand::AddAllShapesCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes)
    : LxCommand(manager, shapes)
{
}

void AddAllShapesCommand::redo()
{
    for (LxShape* shape : m_shapes)
        m_manager->_addShape(shape, -1);
}

void AddAllShapesCommand::undo()
{
    // Collects, in ascending order, the current indices of the shapes this command added, and
    // notes whether any other shape is listed.
    QList<int> added;
    bool othersListed = false;
    const QList<LxShape*> listed = m_manager->getShapeListRef();
    for (int i = 0; i < listed.size(); ++i) {
        if (m_shapes.contains(listed.at(i)))
            added.append(i);
        else
            othersListed = true;
    }
    // Shapes that were listed before the command stay listed.
    if (othersListed)
        m_manager->_rmShape(added);
    else
        m_manager->_rmAllShapes();
}

RemoveAllShapesCommand::RemoveAllShapesCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes)
    : LxCommand(manager, shapes)
{
}

void RemoveAllShapesCommand::redo()
{
    // Clears the whole list, and undo restores the list saved when the command was built.
    m_manager->_rmAllShapes();
}

void RemoveAllShapesCommand::undo()
{
    m_manager->_addAllShapes(m_shapes);
}
