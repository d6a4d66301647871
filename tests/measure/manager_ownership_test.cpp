// The manager owns every shape that entered its list: a removed shape lives
// while a command can bring it back and is freed, exactly once, when the last
// such command goes or the manager does.
#include "managerfixture.h"

#include "measure/lxarea.h"

#include <memory>

namespace {

// A rectangle that counts its destructions.
class CountedRect : public LxRect {
public:
    explicit CountedRect(int* destroyed)
        : m_destroyed(destroyed)
    {
        setPt(0, QPointF(10, 10));
        setPt(1, QPointF(20, 20));
    }
    ~CountedRect() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

class ManagerOwnershipTest : public ManagerTest {
protected:
    CountedRect* add()
    {
        auto* shape = new CountedRect(&destroyed);
        manager.addShape(shape);
        return shape;
    }

    int destroyed = 0;
};

TEST_F(ManagerOwnershipTest, RemovedShapesLiveWhileACommandCanBringThemBack)
{
    CountedRect* first = add();
    add();
    manager.choseShape(0, false);
    manager.rmShape();
    stack().undo();
    stack().redo();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(count(), 1);

    // Undo of the removal still brings it back after other edits.
    manager.setName(at(0), "kept");
    stack().undo();
    stack().undo();
    EXPECT_EQ(at(0), first);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(ManagerOwnershipTest, ShapesAreFreedWhenTheirLastCommandIsDropped)
{
    add();
    stack().undo();  // the add, now only redoable
    EXPECT_EQ(destroyed, 0);
    add();           // drops the redo of the first add
    EXPECT_EQ(destroyed, 1);

    manager.choseShape(0, false);
    manager.rmShape();
    EXPECT_EQ(destroyed, 1);
    // A save clears the stack: nothing can bring the removed shape back.
    stack().clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(count(), 0);
}

TEST_F(ManagerOwnershipTest, ResetAndRemovingAllObjectsFreeEveryShapeOnce)
{
    for (int i = 0; i < 3; ++i)
        add();
    manager.reSetMMager();
    EXPECT_EQ(destroyed, 3);

    for (int i = 0; i < 3; ++i)
        add();
    manager.choseShape(1, false);
    manager.rmShape();  // one shape held only by the command
    window.visibleWidth = 200;
    manager.enableCalibration(true);
    manager.rmAllObjects();
    EXPECT_EQ(destroyed, 6);
    EXPECT_FALSE(stack().canUndo());

    // The manager still works afterwards.
    add();
    EXPECT_EQ(count(), 1);
}

TEST_F(ManagerOwnershipTest, TheManagerFreesListedAndRemovedShapesOnce)
{
    int gone = 0;
    {
        LxMeasureManager owner;
        for (int i = 0; i < 4; ++i)
            owner.addShape(new CountedRect(&gone));
        owner.choseShape(0, false);
        owner.rmShape();
        owner.undoStack()->undo();
        owner.undoStack()->undo();  // an add undone: its shape is unlisted
        // Replaced by a whole list: the shapes before are no longer listed.
        owner.addExifShapes({new CountedRect(&gone)});
        EXPECT_EQ(gone, 0);
    }
    EXPECT_EQ(gone, 5);
}

}  // namespace
