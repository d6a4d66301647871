// The undo commands of a measurement manager. Each holds the manager, the
// shape or shapes it concerns and the values before and after its change;
// redo and undo call the manager's primitives. The before-value is taken when
// the command is built, so a command is built before its change is made by
// any other path. Commands never delete shapes: the manager keeps a shape
// alive while a command on its stack refers to it.
#ifndef KELVRIX_LXUNDOCOMMANDS_H
#define KELVRIX_LXUNDOCOMMANDS_H

#include "measure/managertypes.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUndoCommand>

class LxMeasureManager;
class LxShape;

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

class RemoveAllShapesCommand : public LxCommand {
public:
    // shapes: the whole list.
    RemoveAllShapesCommand(LxMeasureManager* manager, const QList<LxShape*>& shapes);
    void redo() override;
    void undo() override;
};

// One property of one shape, from its value at construction to a new one.
template <class T>
class LxValueCommand : public LxCommand {
public:
    void redo() override { apply(m_new); }
    void undo() override { apply(m_old); }

protected:
    LxValueCommand(LxMeasureManager* manager, LxShape* shape, const T& oldValue, const T& newValue)
        : LxCommand(manager, shape)
        , m_old(oldValue)
        , m_new(newValue)
    {
    }
    virtual void apply(const T& value) = 0;

private:
    T m_old;
    T m_new;
};

class SetVisibleCommand : public LxValueCommand<bool> {
public:
    SetVisibleCommand(LxMeasureManager* manager, LxShape* shape, bool visible);

private:
    void apply(const bool& value) override;
};

class SetLockCommand : public LxValueCommand<bool> {
public:
    SetLockCommand(LxMeasureManager* manager, LxShape* shape, bool lock);

private:
    void apply(const bool& value) override;
};

class SetNameCommand : public LxValueCommand<QString> {
public:
    SetNameCommand(LxMeasureManager* manager, LxShape* shape, const QString& name);

private:
    void apply(const QString& value) override;
};

class SetColorCommand : public LxValueCommand<QColor> {
public:
    SetColorCommand(LxMeasureManager* manager, LxShape* shape, const QColor& color);

private:
    void apply(const QColor& value) override;
};

class SetWidthCommand : public LxValueCommand<int> {
public:
    SetWidthCommand(LxMeasureManager* manager, LxShape* shape, int width);

private:
    void apply(const int& value) override;
};

class SetStyleCommand : public LxValueCommand<ePenStyle> {
public:
    SetStyleCommand(LxMeasureManager* manager, LxShape* shape, ePenStyle style);

private:
    void apply(const ePenStyle& value) override;
};

class SetTextCommand : public LxValueCommand<QString> {
public:
    SetTextCommand(LxMeasureManager* manager, LxShape* shape, const QString& text);

private:
    void apply(const QString& value) override;
};

// Before: the shape's backup points, saved when the edit began.
class SetPtsCommand : public LxValueCommand<QList<QPointF>> {
public:
    SetPtsCommand(LxMeasureManager* manager, LxShape* shape, const QList<QPointF>& pts);

private:
    void apply(const QList<QPointF>& value) override;
};

// Before: the label offset the manager saved when the label drag began.
class SetLabelDiffCommand : public LxValueCommand<QPointF> {
public:
    SetLabelDiffCommand(LxMeasureManager* manager, LxShape* shape, const QPointF& offset);

private:
    void apply(const QPointF& value) override;
};

#endif
