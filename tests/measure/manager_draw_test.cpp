// Placing shapes with the mouse: the message sequence of each drawing mode,
// the click counts, the polygon and curve rules, the text dialog and the
// right-button rules.
#include "managerfixture.h"

#include "measure/lxshapefactory.h"

#include <memory>

namespace {

using ManagerDrawTest = ManagerTest;

TEST_F(ManagerDrawTest, LineIsPlacedByTwoClicksWithTheSecondPointFollowingTheMouse)
{
    manager.setMeasureMode(MODE_LINE);
    take();
    EXPECT_TRUE(press(QPointF(100, 100)));
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REPAINT), msg(MMSG_CURRENT), msg(MMSG_INSERTED, 0)}));
    LxShape* line = at(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_type, SHAPE_LINE);
    EXPECT_EQ(line->m_name, "L1");
    EXPECT_EQ(manager.drawingState(), 1);
    release(QPointF(100, 100));
    take();

    moveTo(QPointF(180, 140));
    EXPECT_EQ(take(true), (std::vector<Msg>{msg(MMSG_CURSOR, CURSOR_TOOLKIT, Qt::CrossCursor), msg(MMSG_REPAINT)}));
    EXPECT_EQ(line->m_pts, (QList<QPointF>{{100, 100}, {180, 140}}));
    moveTo(QPointF(200, 150));
    press(QPointF(200, 150));
    release(QPointF(200, 150));
    EXPECT_EQ(manager.drawingState(), 0);
    EXPECT_EQ(line->m_pts, (QList<QPointF>{{100, 100}, {200, 150}}));

    // Finished: the mouse no longer moves it, and one undo step removes it.
    moveTo(QPointF(400, 400));
    EXPECT_EQ(line->getPt(1), QPointF(200, 150));
    EXPECT_EQ(stack().count(), 1);
    EXPECT_EQ(manager.measureMode(), MODE_LINE);
}

TEST_F(ManagerDrawTest, RightPressWhilePlacingRemovesTheShapeThenLeavesTheMode)
{
    draw(MODE_RECT, {{10, 10}, {60, 60}});
    manager.setMeasureMode(MODE_ARROW);
    click(QPointF(100, 100));
    moveTo(QPointF(150, 120));
    take();

    press(QPointF(150, 120), Qt::RightButton);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REMOVED, 1), msg(MMSG_CURRENT), msg(MMSG_REPAINT)}));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(manager.curShape(), at(0));
    EXPECT_EQ(manager.drawingState(), 0);
    EXPECT_EQ(manager.measureMode(), MODE_ARROW);

    // The undone add is redoable: the arrow comes back as it was.
    stack().redo();
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{100, 100}, {150, 120}}));
    stack().undo();
    take();

    press(QPointF(150, 120), Qt::RightButton);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_SELECTMODE)}));
    EXPECT_EQ(manager.measureMode(), MODE_SELECT);
}

// Each click-placed mode finishes at its click count. Types whose class is
// not built make nothing, and the mode then simply draws nothing.
TEST_F(ManagerDrawTest, ClickPlacedModesFinishAtTheirClickCount)
{
    const struct {
        eMMode mode;
        eShapeType type;
        int clicks;
    } cases[] = {
        {MODE_RECT, SHAPE_RECT, 2},           {MODE_ELLIPSE, SHAPE_ELLIPSE, 2},
        {MODE_HLINE, SHAPE_HLINE, 2},         {MODE_VLINE, SHAPE_VLINE, 2},
        {MODE_LINE, SHAPE_LINE, 2},           {MODE_ARROW, SHAPE_ARROW, 2},
        {MODE_ANGLE, SHAPE_ANGLE, 3},         {MODE_ANGLE4PT, SHAPE_ANGLE4PT, 4},
        {MODE_PARALLEL, SHAPE_PARALLEL, 4},   {MODE_TWOPARALLELS, SHAPE_TWOPARALLELS, 8},
        {MODE_VERTICAL, SHAPE_VERTICAL, 3},   {MODE_VERTICAL4PT, SHAPE_VERTICAL4PT, 4},
        {MODE_CIRCLE, SHAPE_CIRCLE, 2},       {MODE_CIRCLE2PT, SHAPE_CIRCLE2PT, 2},
        {MODE_CIRCLE3PT, SHAPE_CIRCLE3PT, 3}, {MODE_ANNULUS, SHAPE_ANNULUS, 3},
        {MODE_TWOCIRCLES, SHAPE_TWOCIRCLES, 4}, {MODE_TWOCIRCLES3PT, SHAPE_TWOCIRCLES3PT, 6},
        {MODE_ARC, SHAPE_ARC, 3},
    };
    const QPointF pts[] = {{100, 100}, {300, 120}, {320, 300}, {120, 320},
                           {200, 500}, {450, 420}, {600, 150}, {700, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        manager.reSetMMager();
        manager.setMeasureMode(c.mode);
        const bool built = std::unique_ptr<LxShape>(LxShapeFactory::createShape(c.type)) != nullptr;
        for (int i = 0; i < c.clicks; ++i) {
            click(pts[i]);
            EXPECT_EQ(manager.drawingState(), built && i + 1 < c.clicks ? 1 : 0) << "after click " << i + 1;
        }
        ASSERT_EQ(count(), built ? 1 : 0);
        if (built) {
            EXPECT_EQ(at(0)->m_type, c.type);
            EXPECT_EQ(stack().count(), 1);
        }
    }
}

TEST_F(ManagerDrawTest, PolygonEndsOnTheRightButtonWithTheClickedPoints)
{
    draw(MODE_POLYGON, {{100, 100}, {300, 100}, {200, 300}});
    moveTo(QPointF(150, 250));
    EXPECT_EQ(at(0)->m_pts.size(), 4);  // the fourth follows the mouse
    take();
    press(QPointF(150, 250), Qt::RightButton);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REPAINT)}));
    EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{100, 100}, {300, 100}, {200, 300}}));
    EXPECT_EQ(manager.drawingState(), 0);
    EXPECT_EQ(manager.measureMode(), MODE_POLYGON);

    // Without a move after the last click, that click's point is the one dropped.
    manager.setMeasureMode(MODE_POLYGON);
    for (const QPointF& p : {QPointF(500, 100), QPointF(700, 100), QPointF(600, 300)}) {
        press(p);
        release(p);
    }
    press(QPointF(600, 300), Qt::RightButton);
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{500, 100}, {700, 100}}));
}

TEST_F(ManagerDrawTest, CurveTakesEveryMoveUntilTheRelease)
{
    manager.setMeasureMode(MODE_CURVE);
    press(QPointF(10, 10));
    moveTo(QPointF(20, 12));
    moveTo(QPointF(30, 15));
    moveTo(QPointF(40, 30));
    // The release stays with the canvas.
    EXPECT_FALSE(release(QPointF(40, 30)));
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{10, 10}, {20, 12}, {30, 15}, {40, 30}}));
    EXPECT_EQ(manager.drawingState(), 0);
    moveTo(QPointF(90, 90));
    EXPECT_EQ(at(0)->m_pts.size(), 4);

    press(QPointF(100, 100));
    moveTo(QPointF(110, 100));
    release(QPointF(110, 100));
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{100, 100}, {110, 100}}));
}

TEST_F(ManagerDrawTest, EveryPointClickMakesAPointAndTheRightButtonLeavesTheMode)
{
    draw(MODE_POINT, {{0, 0}, {50, 60}});
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{0, 0}}));
    EXPECT_EQ(at(1)->m_pts, (QList<QPointF>{{50, 60}}));
    EXPECT_EQ(at(1)->m_name, "Pt2");
    EXPECT_EQ(manager.drawingState(), 0);
    take();
    press(QPointF(5, 5), Qt::RightButton);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_SELECTMODE)}));
    EXPECT_EQ(manager.measureMode(), MODE_SELECT);
}

TEST_F(ManagerDrawTest, InactiveModesIgnorePressesAndTheRightButtonLeavesThem)
{
    for (eMMode mode : {MODE_INACTIVE1, MODE_INACTIVE2}) {
        manager.setMeasureMode(mode);
        EXPECT_EQ(manager.drawingState(), 2);
        take();
        EXPECT_FALSE(press(QPointF(10, 10)));
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(take().empty());
        press(QPointF(10, 10), Qt::RightButton);
        EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_SELECTMODE)}));
        EXPECT_EQ(manager.measureMode(), MODE_SELECT);
        EXPECT_EQ(manager.drawingState(), 0);
    }
    // Only the select mode reports its coming back.
    manager.setMeasureMode(MODE_RECT);
    EXPECT_TRUE(take().empty());
}

TEST_F(ManagerDrawTest, TextIsAskedForAtTheSecondClick)
{
    TextEditDialog::setAnswerFunction([](TextEditDialog& dialog) {
        EXPECT_TRUE(dialog.getTextString().isEmpty());
        dialog.setTextString("first\nsecond");
        dialog.onAccept();
    });
    draw(MODE_TEXT, {{10, 10}, {200, 60}});
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(at(0)->getText(), "first\nsecond");
    EXPECT_EQ(at(0)->m_name, "T1");
    EXPECT_EQ(manager.drawingState(), 0);
    // Setting the text is part of placing, not an edit of its own.
    EXPECT_EQ(stack().count(), 1);
}

TEST_F(ManagerDrawTest, CancelledOrEmptyTextLeavesNoTextShape)
{
    const std::function<void(TextEditDialog&)> answers[] = {
        [](TextEditDialog& dialog) { dialog.reject(); },
        [](TextEditDialog& dialog) { dialog.onAccept(); },  // OK with nothing typed
    };
    for (const auto& answer : answers) {
        manager.reSetMMager();
        TextEditDialog::setAnswerFunction(answer);
        draw(MODE_TEXT, {{10, 10}, {200, 60}});
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(manager.drawingState(), 0);
        // The undone add can be redone: the box comes back without a text.
        stack().redo();
        ASSERT_EQ(count(), 1);
        EXPECT_TRUE(at(0)->getText().isEmpty());
        EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{10, 10}, {200, 60}}));
    }
}

// The text dialog runs an event loop of its own; whatever happens there, the
// manager touches neither a freed shape nor itself once freed.
TEST_F(ManagerDrawTest, TextDialogSurvivesWhatItsEventLoopDoes)
{
    TextEditDialog::setAnswerFunction([this](TextEditDialog& dialog) {
        manager.rmAllObjects();
        dialog.setTextString("late");
        dialog.onAccept();
    });
    draw(MODE_TEXT, {{10, 10}, {200, 60}});
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(manager.drawingState(), 0);

    auto* doomed = new LxMeasureManager;
    TextEditDialog::setAnswerFunction([&doomed](TextEditDialog& dialog) {
        delete doomed;
        doomed = nullptr;
        dialog.reject();
    });
    doomed->setMeasureMode(MODE_TEXT);
    for (const QPointF& p : {QPointF(10, 10), QPointF(200, 60)}) {
        QMouseEvent event(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        doomed->mousePress(&event, p);
    }
    EXPECT_EQ(doomed, nullptr);
}

// The placing state belongs to the shape being placed: once that shape is
// gone or no longer current, the mouse cannot edit another, finished shape.
TEST_F(ManagerDrawTest, PlacingEndsWhenItsShapeStopsBeingCurrent)
{
    const struct {
        const char* what;
        std::function<void(LxMeasureManager&)> interrupt;
    } cases[] = {
        {"undo of its add", [](LxMeasureManager& m) { m.undoStack()->undo(); }},
        {"delete", [](LxMeasureManager& m) { m.rmShape(); }},
        {"row chosen in the table", [](LxMeasureManager& m) { m.choseShape(0, false); }},
        {"mode change", [](LxMeasureManager& m) { m.setMeasureMode(MODE_LINE); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager.reSetMMager();
        draw(MODE_LINE, {{100, 100}, {200, 100}});
        const QList<QPointF> finished = at(0)->m_pts;
        press(QPointF(300, 300));
        moveTo(QPointF(350, 300));
        ASSERT_EQ(manager.drawingState(), 1);

        c.interrupt(manager);
        EXPECT_EQ(manager.drawingState(), 0);
        moveTo(QPointF(500, 500));
        EXPECT_EQ(at(0)->m_pts, finished);
        // The next press starts a new line instead of finishing any other.
        const int before = count();
        press(QPointF(600, 600));
        EXPECT_EQ(count(), before + 1);
        EXPECT_EQ(manager.drawingState(), 1);
        EXPECT_EQ(at(0)->m_pts, finished);
    }
}

TEST_F(ManagerDrawTest, KeyboardMovesWaitWhileAShapeIsPlaced)
{
    manager.setMeasureMode(MODE_LINE);
    press(QPointF(100, 100));
    moveTo(QPointF(150, 100));
    manager.move(DIRECTION_RIGHT, 1);
    EXPECT_EQ(at(0)->m_pts, (QList<QPointF>{{100, 100}, {150, 100}}));
    EXPECT_EQ(stack().count(), 1);
    press(QPointF(150, 100), Qt::RightButton);
    EXPECT_EQ(count(), 0);
}

}  // namespace
