// The undo commands of a measurement manager. Each holds the manager, the
// shape or shapes it concerns and the values before and after its change;
// redo and undo call the manager's primitives. The before-value is taken when
// the command is built, so a command is built before its change is made by
// any other path. Commands never delete shapes: the manager keeps a shape
// alive while a command on its stack refers to it.
#ifndef KELVRIX_LXUNDOCOMMANDS_H
#define KELVRIX_LXUNDOCOMMANDS_H

#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUndoCommand>

class LxCommand : public QUndoCommand {
public:
    LxCommand(LxMeasureManager* manager, LxShape* shape, QUndoCommand* parent = nullptr);
    LxCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes, QUndoCommand* parent = nullptr);

    void redo() override = 0;
    void undo() override = 0;

    // Every shape the command refers to.
    QList<LxShape*> shapes() const;

protected:
    LxMeasureManager* m_manager;
    LxShape* m_shape;           // single-shape commands
    QList<LxShape*> m_shapes;   // list commands
};

class AddShapeCommand : public LxCommand {
public:
    AddShapeCommand(LxMeasureManager* manager, LxShape* shape);
    void redo() override;
    void undo() override;
};

// Undo puts every shape back at its former index.
class RemoveShapeCommand : public LxCommand {
public:
    // The indices ascending, one per shape.
    RemoveShapeCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes, const QList<int>& indices);
    void redo() override;
    void undo() override;

private:
    QList<int> m_indices;
};

// Appends shapes in order. Undo takes away exactly the shapes it added: the
// whole list when nothing else is listed, else only its own.
class AddAllShapesCommand : public LxCommand {
public:
    AddAllShapesCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes);
    void redo() override;
    void undo() override;
};

class RemoveAllShapesCommand : public LxCommand {
public:
    // shapes: the whole list.
    RemoveAllShapesCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes);
    void redo() override;
    void undo() override;
};

// One property of one shape set through the manager's primitive Set: redo
// gives it the new value, undo the value it had before the command was built.
template <class T, void (LxMeasureManager::*Set)(LxShape*, const T&)>
class LxValueCommand : public LxCommand {
public:
    LxValueCommand(LxMeasureManager* manager, LxShape* shape, const T& before, const T& after)
        : LxCommand(manager, shape)
        , m_old(before)
        , m_new(after)
    {
    }
    void redo() override { (m_manager->*Set)(m_shape, m_new); }
    void undo() override { (m_manager->*Set)(m_shape, m_old); }

private:
    T m_old;
    T m_new;
};

class SetVisibleCommand : public LxValueCommand<bool, &LxMeasureManager::_setVisible> {
public:
    SetVisibleCommand(LxMeasureManager* manager, LxShape* shape, bool visible)
        : LxValueCommand(manager, shape, shape->m_visible, visible) {}
};

class SetLockCommand : public LxValueCommand<bool, &LxMeasureManager::_setLock> {
public:
    SetLockCommand(LxMeasureManager* manager, LxShape* shape, bool lock)
        : LxValueCommand(manager, shape, shape->m_locked, lock) {}
};

class SetNameCommand : public LxValueCommand<QString, &LxMeasureManager::_setName> {
public:
    SetNameCommand(LxMeasureManager* manager, LxShape* shape, const QString& name)
        : LxValueCommand(manager, shape, shape->m_name, name) {}
};

class SetColorCommand : public LxValueCommand<QColor, &LxMeasureManager::_setColor> {
public:
    SetColorCommand(LxMeasureManager* manager, LxShape* shape, const QColor& color)
        : LxValueCommand(manager, shape, shape->m_color, color) {}
};

class SetWidthCommand : public LxValueCommand<int, &LxMeasureManager::_setWidth> {
public:
    SetWidthCommand(LxMeasureManager* manager, LxShape* shape, int width)
        : LxValueCommand(manager, shape, shape->m_penWidth, width) {}
};

class SetStyleCommand : public LxValueCommand<ePenStyle, &LxMeasureManager::_setStyle> {
public:
    SetStyleCommand(LxMeasureManager* manager, LxShape* shape, ePenStyle style)
        : LxValueCommand(manager, shape, static_cast<ePenStyle>(shape->m_penStyle), style) {}
};

class SetTextCommand : public LxValueCommand<QString, &LxMeasureManager::_setText> {
public:
    SetTextCommand(LxMeasureManager* manager, LxShape* shape, const QString& text)
        : LxValueCommand(manager, shape, shape->getText(), text) {}
};

// Before: the shape's backup points, saved when the edit began.
class SetPtsCommand : public LxValueCommand<QList<QPointF>, &LxMeasureManager::_setPts> {
public:
    SetPtsCommand(LxMeasureManager* manager, LxShape* shape, const QList<QPointF>& pts)
        : LxValueCommand(manager, shape, shape->m_backupPts, pts) {}
};

// Before: the label offset the manager saved when the label drag began.
class SetLabelDiffCommand : public LxValueCommand<QPointF, &LxMeasureManager::_setLabelDiff> {
public:
    SetLabelDiffCommand(LxMeasureManager* manager, LxShape* shape, const QPointF& offset)
        : LxValueCommand(manager, shape, manager->m_labelStart, offset) {}
};

#endif
