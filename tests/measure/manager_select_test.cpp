// Selecting, dragging, resizing and label drags with the mouse, keyboard
// moves, double clicks and the cursor messages of the select mode.
#include "managerfixture.h"

namespace {

// Every test here starts from two rectangles drawn by clicks in rectangle mode, R1 first and then
// R2 as the current one, with the manager left in select mode.
class ManagerSelectTest : public ManagerTest {
protected:
    // Two rectangles, R1 and R2 (the current one).
    void twoRects(QRectF first, QRectF second)
    {
        draw(MODE_RECT, {first.topLeft(), first.bottomRight()});
        draw(MODE_RECT, {second.topLeft(), second.bottomRight()});
        // take() throws away the messages of the drawing and of the mode change, so the first
        // take() in a test shows only what its own input caused.
        manager.setMeasureMode(MODE_SELECT);
        take();
    }
    // Used to find the middle of a label box, the point where a press grabs the label.
    static QPointF middleOf(const QRectF& r) { return r.center(); }
};

TEST_F(ManagerSelectTest, ClickSelectsOneShapeAndAClickOnNothingClearsTheSelection)
{
    twoRects(QRectF(100, 100, 100, 100), QRectF(400, 100, 100, 100));
    // (100, 130) lies on R1's left edge. Cursor messages are filtered out by take(), so only the
    // change of current shape remains.
    click(QPointF(100, 130));
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT)}));
    EXPECT_EQ(manager.curShape(), at(0));
    EXPECT_TRUE(at(0)->m_focused);
    EXPECT_FALSE(at(1)->m_focused);

    // A click on the current shape changes nothing.
    click(QPointF(100, 130));
    // A repeated click on the current shape sends no message that take() keeps.
    EXPECT_TRUE(take().empty());

    // (300, 500) is below both rectangles, which span y 100 to 200, so it hits nothing.
    click(QPointF(300, 500));
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT)}));
    EXPECT_EQ(manager.curShape(), nullptr);
    EXPECT_FALSE(at(0)->m_focused);

    // So does the right button.
    manager.setCurShape(at(1));
    // Drops the messages of setCurShape so that only the right press is checked.
    take();
    press(QPointF(300, 500), Qt::RightButton);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT)}));
    EXPECT_EQ(manager.curShape(), nullptr);
    EXPECT_FALSE(at(1)->m_focused);
}

TEST_F(ManagerSelectTest, ControlClickAddsToTheSelectionWithoutDeselecting)
{
    twoRects(QRectF(100, 100, 100, 100), QRectF(400, 100, 100, 100));
    click(QPointF(100, 130));
    take();
    // Simulates the control key being held. The fixture resets g_iMulti in its destructor.
    g_iMulti = MULTI_CONTROL;
    click(QPointF(400, 130));
    // Adding a shape to the selection sends a repaint and MMSG_APPENDED with the index of the
    // added shape, not MMSG_CURRENT.
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REPAINT), msg(MMSG_APPENDED, 1)}));
    EXPECT_EQ(manager.curShape(), at(1));
    EXPECT_TRUE(at(0)->m_focused);
    EXPECT_TRUE(at(1)->m_focused);

    // Control on empty canvas is still a plain click.
    click(QPointF(300, 500));
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT)}));
    EXPECT_FALSE(at(0)->m_focused);
}

// R1 spans x 900 to 980 on a 1000-wide image. A 50-pixel drag would push it to 1030, so it moves
// only 20 to end at 1000. R2 still moves the full 50: each shape is clamped on its own.
TEST_F(ManagerSelectTest, DraggingMovesEverySelectedShapeClampedByItselfAsOneUndoStep)
{
    twoRects(QRectF(900, 100, 80, 100), QRectF(400, 100, 100, 100));
    // Adds R1 to the selection next to the current R2, so the drag moves both.
    manager.choseShape(0, 1);
    const int steps = stack().count();
    // The press lands on R2's left edge. The drag makes two moves but yields a single undo step.
    drag(QPointF(400, 150), QPointF(450, 150));
    EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{920, 100}, {1000, 200}}));
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{450, 100}, {550, 200}}));
    EXPECT_EQ(stack().count(), steps + 1);
    // The moved outline is hit at its new place.
    EXPECT_TRUE(at(1)->isMoved(QPointF(550, 150)));

    // One undo puts back both shapes, including the clamped one.
    stack().undo();
    EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{900, 100}, {980, 200}}));
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{400, 100}, {500, 200}}));
    stack().redo();
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{450, 100}, {550, 200}}));
}

TEST_F(ManagerSelectTest, ALockedOrUnselectedShapeStaysWhileOthersAreDragged)
{
    twoRects(QRectF(100, 100, 100, 100), QRectF(400, 100, 100, 100));
    // R1 is selected but locked, so only R2 follows the 20, 20 drag.
    at(0)->m_locked = true;
    manager.choseShape(0, 1);
    drag(QPointF(400, 150), QPointF(420, 170));
    EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{100, 100}, {200, 200}}));
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{420, 120}, {520, 220}}));
}

TEST_F(ManagerSelectTest, ResizingABoxByItsHandles)
{
    // Handle 2 is the corner (p0.x, p1.y): it moves the left and the bottom edge.
    twoRects(QRectF(600, 600, 10, 10), QRectF(100, 100, 100, 100));
    // The handles that a resize press tests exist only after a paint.
    paint();
    const int steps = stack().count();
    // Handle 2 sits at (100, 200). Dropping it at (80, 230) moves x0 to 80 and y1 to 230.
    drag(QPointF(100, 200), QPointF(80, 230));
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{80, 100}, {200, 230}}));
    EXPECT_EQ(stack().count(), steps + 1);
    stack().undo();
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{100, 100}, {200, 200}}));

    // Each case calls _resize directly with a handle index and a target. 0 and 7 move whole
    // corners, 1, 3, 4 and 6 move one edge, 5 moves x1 and y0, and 8 changes nothing.
    const struct {
        int handle;
        QPointF to;
        QList<QPointF> pts;
    } cases[] = {
        {0, {90, 80}, {{90, 80}, {200, 200}}},   {1, {90, 80}, {{90, 100}, {200, 200}}},
        {3, {90, 80}, {{100, 80}, {200, 200}}},  {4, {90, 250}, {{100, 100}, {200, 250}}},
        {5, {230, 80}, {{100, 80}, {230, 200}}}, {6, {230, 80}, {{100, 100}, {230, 200}}},
        {7, {230, 250}, {{100, 100}, {230, 250}}}, {8, {0, 0}, {{100, 100}, {200, 200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        manager._resize(at(1), c.handle, c.to);
        EXPECT_EQ(at(1)->m_pts, c.pts);
        // Resets R2 so that every case starts from 100, 100 to 200, 200.
        manager._setPts(at(1), {{100, 100}, {200, 200}});
    }
}

TEST_F(ManagerSelectTest, ResizeCursorsFollowTheWayTheBoxWasDrawn)
{
    twoRects(QRectF(600, 600, 10, 10), QRectF(100, 100, 100, 100));
    // R2 was drawn from its top-left to its bottom-right corner. Its two corners p0 and p1 get the
    // forward diagonal, the other two the backward one, and the edge middles get horizontal or
    // vertical arrows.
    paint();
    const struct {
        QPointF at;
        int shape;
    } down[] = {
        {{100, 100}, Qt::SizeFDiagCursor}, {{200, 200}, Qt::SizeFDiagCursor},
        {{100, 200}, Qt::SizeBDiagCursor}, {{200, 100}, Qt::SizeBDiagCursor},
        {{100, 150}, Qt::SizeHorCursor},   {{150, 200}, Qt::SizeVerCursor},
    };
    for (const auto& c : down) {
        moveTo(c.at);
        // A hover sends exactly one message, a toolkit cursor carrying the Qt shape.
        EXPECT_EQ(take(true), (std::vector<Msg>{msg(MMSG_CURSOR, CURSOR_TOOLKIT, c.shape)}));
    }
    // Drawn from the bottom-left corner, the diagonals swap.
    manager._setPts(at(1), {{100, 200}, {200, 100}});
    // Paints again so the handles follow the swapped points.
    paint();
    EXPECT_EQ(manager.getCursor(at(1), QPointF(100, 200)), Qt::SizeBDiagCursor);
    EXPECT_EQ(manager.getCursor(at(1), QPointF(100, 100)), Qt::SizeFDiagCursor);
    // A point that is no handle gets the move-all cursor from getCursor.
    EXPECT_EQ(manager.getCursor(at(1), QPointF(150, 150)), Qt::SizeAllCursor);
}

TEST_F(ManagerSelectTest, CursorShowsWhatAPressWouldGrab)
{
    twoRects(QRectF(600, 600, 10, 10), QRectF(100, 100, 100, 100));
    paint();
    const QPointF label = middleOf(at(1)->getLabelUpdateRect());
    const struct {
        QPointF at;
        Msg cursor;
    } cases[] = {
        {{400, 400}, msg(MMSG_CURSOR, CURSOR_OWN, CURSOR_ARROW)},
        {{100, 130}, msg(MMSG_CURSOR, CURSOR_OWN, CURSOR_MOVE)},
        {{605, 600}, msg(MMSG_CURSOR, CURSOR_OWN, CURSOR_MOVE)},  // any listed outline
        {label, msg(MMSG_CURSOR, CURSOR_OWN, CURSOR_LABELMOVE)},
    };
    for (const auto& c : cases) {
        moveTo(c.at);
        EXPECT_EQ(take(true), (std::vector<Msg>{c.cursor}));
    }
    // During a move the move cursor stays wherever the pointer goes.
    press(QPointF(100, 130));
    moveTo(QPointF(400, 400));
    EXPECT_EQ(take(true).front(), msg(MMSG_CURSOR, CURSOR_OWN, CURSOR_MOVE));
}

TEST_F(ManagerSelectTest, LabelDragIsOneUndoStepBackToTheOffsetAtThePress)
{
    twoRects(QRectF(600, 600, 10, 10), QRectF(100, 200, 100, 100));
    LxShape* rect = at(1);
    // A starting offset of (5, 0) shows that undo returns to the value held at the press, not to
    // zero.
    rect->m_labelOffset = QPointF(5, 0);
    const QPointF grip = middleOf(rect->getLabelUpdateRect());
    const int steps = stack().count();
    drag(grip, grip + QPointF(10, -5));
    // The offset grows by the drag, 5 + 10 and 0 - 5, while the points stay where they were.
    EXPECT_EQ(rect->m_labelOffset, QPointF(15, -5));
    EXPECT_EQ(rect->m_pts, (QList<QPointF>{{100, 200}, {200, 300}}));
    ASSERT_EQ(stack().count(), steps + 1);
    stack().undo();
    EXPECT_EQ(rect->m_labelOffset, QPointF(5, 0));
    stack().redo();
    EXPECT_EQ(rect->m_labelOffset, QPointF(15, -5));
}

TEST_F(ManagerSelectTest, DoubleClickOpensThePropertyDialogOfTheShapeHit)
{
    twoRects(QRectF(100, 100, 100, 100), QRectF(400, 100, 100, 100));
    int seenIndex = -2;
    // Stands in for the property dialog: it records the index it is given, edits the item and
    // accepts.
    window.editor = [&](tagShapeItem* item) {
        seenIndex = item->index;
        item->name = "wall";
        item->lineColor = QColor(Qt::magenta);
        return true;
    };
    const int steps = stack().count();
    // (400, 130) is on R2's left edge, so the dialog gets index 1.
    EXPECT_TRUE(doubleClick(QPointF(400, 130)));
    EXPECT_EQ(seenIndex, 1);
    EXPECT_EQ(at(1)->m_name, "wall");
    EXPECT_EQ(at(1)->m_color, QColor(Qt::magenta));
    ASSERT_EQ(stack().count(), steps + 1);
    stack().undo();
    // Undo brings back the name R2 that the shape had after drawing.
    EXPECT_EQ(at(1)->m_name, "R2");

    // Cancelled: still taken, nothing changes.
    window.editor = nullptr;
    EXPECT_TRUE(doubleClick(QPointF(100, 130)));
    EXPECT_EQ(at(0)->m_name, "R1");
    EXPECT_EQ(stack().count(), steps + 1);
}

TEST_F(ManagerSelectTest, DoubleClickOnNothingOrOnTheCalibrationLineIsNotTaken)
{
    twoRects(QRectF(100, 100, 100, 100), QRectF(400, 100, 100, 100));
    take();
    // Nothing is hit: R2 stays current but unfocused, and no message is sent.
    EXPECT_FALSE(doubleClick(QPointF(300, 500)));
    EXPECT_FALSE(at(1)->m_focused);
    EXPECT_EQ(manager.curShape(), at(1));
    EXPECT_TRUE(take().empty());

    // Gives the window a view of width 500 centred at (500, 400). A double click at that centre is
    // not taken and the editor is never asked.
    window.visibleWidth = 500;
    window.visibleCentre = QPointF(500, 400);
    manager.enableCalibration(true);
    EXPECT_FALSE(doubleClick(QPointF(500, 400)));
    EXPECT_EQ(window.editorCalls, 0);

    // Outside select mode, even a double click on R1's outline is not taken.
    manager.setMeasureMode(MODE_LINE);
    EXPECT_FALSE(doubleClick(QPointF(100, 130)));
}

TEST_F(ManagerSelectTest, ArrowKeysMoveTheSelectionAsOneUndoStep)
{
    twoRects(QRectF(100, 100, 100, 100), QRectF(400, 100, 100, 100));
    manager.choseShape(0, 1);
    const int steps = stack().count();
    const struct {
        eDirection direction;
        QPointF first;
    } cases[] = {
        {DIRECTION_LEFT, {99, 100}}, {DIRECTION_RIGHT, {101, 100}},
        {DIRECTION_UP, {100, 99}},   {DIRECTION_DOWN, {100, 101}},
    };
    for (const auto& c : cases) {
        // Each step moves both selected shapes by one pixel as a single undo step, and undo puts
        // them back.
        manager.move(c.direction, 1);
        EXPECT_EQ(at(0)->getPt(0), c.first);
        EXPECT_EQ(at(1)->getPt(0), c.first + QPointF(300, 0));
        EXPECT_EQ(stack().count(), steps + 1);
        stack().undo();
        EXPECT_EQ(at(0)->getPt(0), QPointF(100, 100));
        EXPECT_EQ(at(1)->getPt(0), QPointF(400, 100));
    }
    // Clamped to the image, skipping locked shapes; nothing at all for direction 0.
    at(1)->m_locked = true;
    // R1's top at y 100 cannot move 150 up, so it stops at 0. Locked R2 stays.
    manager.move(DIRECTION_UP, 150);
    EXPECT_EQ(at(0)->getPt(0), QPointF(100, 0));
    EXPECT_EQ(at(1)->getPt(0), QPointF(400, 100));
    const int after = stack().count();
    // DIRECTION_NONE adds no undo step.
    manager.move(DIRECTION_NONE, 1);
    EXPECT_EQ(stack().count(), after);
}

}  // namespace
