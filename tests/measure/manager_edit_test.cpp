// Lists, selection from the table, removal, record edits, names, every
// undoable edit, the calibration line, scale bars, flips and copies.
#include "managerfixture.h"

#include "base/shapenames.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"
#include "measure/lxundocommands.h"

#include <cmath>
#include <memory>

namespace {

// Adds two helpers. lines(n) draws n lines, then returns to select mode and drains the messages,
// so later take() calls see only the test's own. names() lists the shape names in list order.
class ManagerEditTest : public ManagerTest {
protected:
    // n lines, L1 to Ln, each 10 pixels below the last.
    void lines(int n)
    {
        for (int i = 0; i < n; ++i) {
            const double y = 100 + 10 * i;
            draw(MODE_LINE, {{100, y}, {200, y}});
        }
        manager.setMeasureMode(MODE_SELECT);
        take();
    }
    QStringList names() const
    {
        QStringList out;
        for (LxShape* shape : manager.getShapeListRef())
            out << shape->m_name;
        return out;
    }
};

TEST_F(ManagerEditTest, DefaultNamesCountTheShapesSharingTheAbbreviation)
{
    lines(3);
    draw(MODE_HLINE, {{10, 500}, {90, 500}});
    draw(MODE_RECT, {{300, 300}, {400, 400}});
    draw(MODE_ARROW, {{500, 500}, {600, 600}});
    // The slanted and the horizontal lines share the abbreviation L, so the horizontal one is L4.
    // The rectangle and the arrow each start their own count at 1.
    EXPECT_EQ(names(), (QStringList{"L1", "L2", "L3", "L4", "R1", "Ao1"}));

    // Names are not renumbered: after L1 goes, the next line is L4 again.
    manager.choseShape(0, false);
    manager.rmShape();
    draw(MODE_LINE, {{100, 700}, {200, 700}});
    // Three L shapes remain (L2, L3 and L4), so the next name is count + 1 = 4, which repeats a
    // name already in the list.
    EXPECT_EQ(names().last(), "L4");
    // One arrow exists, so the next arrow name would be Ao2.
    EXPECT_EQ(manager.assignDftName(SHAPE_ARROW), "Ao2");
}

TEST_F(ManagerEditTest, RemovingSelectedShapesAndUndoingPutsThemBackInPlace)
{
    lines(5);
    manager.choseShape(1, false);
    manager.choseShape(3, true);
    take();
    // Rows 1 and 3 are removed from the highest index down, so removing row 3 cannot shift row 1
    // first. The last remaining row, L5 at index 2, becomes current.
    manager.rmShape();
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REMOVED, 3), msg(MMSG_REMOVED, 1), msg(MMSG_CURRENT),
                                        msg(MMSG_REPAINT)}));
    EXPECT_EQ(names(), (QStringList{"L1", "L3", "L5"}));
    EXPECT_EQ(manager.curShape(), at(2));

    // Undo puts the rows back in ascending order, each preceded by a current-shape message, and
    // leaves the last restored row, L4, current.
    stack().undo();
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT), msg(MMSG_INSERTED, 1), msg(MMSG_CURRENT),
                                        msg(MMSG_INSERTED, 3)}));
    EXPECT_EQ(names(), (QStringList{"L1", "L2", "L3", "L4", "L5"}));
    EXPECT_EQ(manager.curShape(), at(3));

    // Nothing selected: an undo step that changes nothing.
    manager.clearFocus();
    const int steps = stack().index();
    // With nothing selected the command is still pushed: the stack index grows by one while the
    // list stays at five shapes.
    manager.rmShape();
    EXPECT_EQ(stack().index(), steps + 1);
    EXPECT_EQ(count(), 5);
}

TEST_F(ManagerEditTest, RemovingAllShapesIsOneUndoStep)
{
    // On an empty list no step is pushed at all.
    manager.rmAllShapes();
    EXPECT_EQ(stack().count(), 0);

    lines(3);
    manager.rmAllShapes();
    // All three shapes go in one removal message, in which -1 stands for the whole list.
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT), msg(MMSG_REMOVED, -1), msg(MMSG_REPAINT)}));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(manager.curShape(), nullptr);

    stack().undo();
    // Undo inserts rows 0 to 2 in order and sends one current-shape message at the end, for the
    // last row.
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_INSERTED, 0), msg(MMSG_INSERTED, 1), msg(MMSG_INSERTED, 2),
                                        msg(MMSG_CURRENT)}));
    EXPECT_EQ(names(), (QStringList{"L1", "L2", "L3"}));
    EXPECT_EQ(manager.curShape(), at(2));
}

TEST_F(ManagerEditTest, ResetAndRemovingAllObjectsLeaveNothingToUndo)
{
    lines(3);
    // A reset clears both the shapes and the undo history, so nothing is left to undo.
    manager.reSetMMager();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(stack().count(), 0);
    EXPECT_FALSE(stack().canUndo());

    lines(2);
    // A visible width gives the calibration line a view to lie over. The paint check below then
    // shows that rmAllObjects removes that line too, because no length is emitted.
    window.visibleWidth = 400;
    manager.enableCalibration(true);
    QSignalSpy lengths(&manager, &LxMeasureManager::calibrationLengthChanged);
    take();
    manager.rmAllObjects();
    // Only a repaint is sent, with no removal message, and the undo stack is emptied along with
    // the list.
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REPAINT)}));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(manager.curShape(), nullptr);
    EXPECT_EQ(stack().count(), 0);
    paint();
    EXPECT_EQ(lengths.count(), 0);
}

TEST_F(ManagerEditTest, ChoosingRowsFromTheTable)
{
    lines(5);
    manager.choseShape(1, false);
    // A plain choice selects one row, makes it current and asks only for a repaint.
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REPAINT)}));
    EXPECT_EQ(manager.curShape(), at(1));
    manager.choseShape(3, true);
    EXPECT_TRUE(at(1)->m_focused);
    EXPECT_TRUE(at(3)->m_focused);

    // An index past the list stands for the current shape.
    manager.choseShape(7, false);
    // The choice also replaces the selection, so row 1 loses its focus.
    EXPECT_EQ(manager.curShape(), at(3));
    EXPECT_FALSE(at(1)->m_focused);
    EXPECT_TRUE(at(3)->m_focused);

    take();
    // With a second argument of 1 here, rows 1 to 3 end up focused and row 3 stays current.
    manager.choseShape(3, 1);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REPAINT)}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(i)->m_focused, i >= 1 && i <= 3) << i;
    EXPECT_EQ(manager.curShape(), at(3));

    // Row -1 with 2 clears every focus and sends no message.
    manager.choseShape(-1, 2);
    EXPECT_TRUE(take().empty());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(at(i)->m_focused) << i;

    // Select all, as the table sends it: rows 0 to the row count.
    manager.choseShape(0, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(at(i)->m_focused) << i;
}

// Every edit is undoable and redoable; a setter given the value the shape
// already has records nothing.
TEST_F(ManagerEditTest, EveryEditUndoesAndRedoes)
{
    // The text shape is drawn with the text "old", so the text setter has a value to change.
    TextEditDialog::setAnswerFunction([](TextEditDialog& d) {
        d.setTextString("old");
        d.onAccept();
    });
    draw(MODE_TEXT, {{100, 100}, {300, 160}});
    LxShape* s = at(0);
    using Read = std::function<QVariant()>;
    using Write = std::function<void()>;
    // Each case gives a reader, a change to a different value, and a write of the value the shape
    // already holds.
    const struct {
        const char* what;
        Read read;
        Write change;
        Write same;
    } cases[] = {
        {"visible", [&] { return QVariant(s->m_visible); }, [&] { manager.setVisible(s, false); },
         [&] { manager.setVisible(s, s->m_visible); }},
        {"lock", [&] { return QVariant(s->m_locked); }, [&] { manager.setLock(s, true); },
         [&] { manager.setLock(s, s->m_locked); }},
        {"name", [&] { return QVariant(s->m_name); }, [&] { manager.setName(s, "caption"); },
         [&] { manager.setName(s, s->m_name); }},
        {"colour", [&] { return QVariant(s->m_color); }, [&] { manager.setColor(s, QColor(1, 2, 3)); },
         [&] { manager.setColor(s, s->m_color); }},
        {"width", [&] { return QVariant(s->m_penWidth); }, [&] { manager.setWidth(s, 7); },
         [&] { manager.setWidth(s, s->m_penWidth); }},
        {"style", [&] { return QVariant(s->m_penStyle); }, [&] { manager.setStyle(s, PENSTYLE_DOT); },
         [&] { manager.setStyle(s, static_cast<ePenStyle>(s->m_penStyle)); }},
        {"text", [&] { return QVariant(s->getText()); }, [&] { manager.setText(s, "new"); },
         [&] { manager.setText(s, s->getText()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant before = c.read();
        const int steps = stack().index();
        // Writing the current value must not push a step.
        c.same();
        EXPECT_EQ(stack().index(), steps);
        take();
        c.change();
        // A real change sends one repaint and pushes exactly one step.
        EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_REPAINT)}));
        const QVariant after = c.read();
        EXPECT_NE(after, before);
        EXPECT_EQ(stack().index(), steps + 1);
        stack().undo();
        EXPECT_EQ(c.read(), before);
        stack().redo();
        EXPECT_EQ(c.read(), after);
        // The last undo returns the shape to its drawn state, so every case starts from the same
        // shape.
        stack().undo();
    }

    // Points and label offsets take their before-values from the start of the edit.
    s->backupPts();
    s->m_pts = {{0, 0}, {50, 50}};
    manager.setPts(s, s->m_pts);
    stack().undo();
    EXPECT_EQ(s->m_pts, (QList<QPointF>{{100, 100}, {300, 160}}));
    stack().redo();
    EXPECT_EQ(s->m_pts, (QList<QPointF>{{0, 0}, {50, 50}}));
}

TEST_F(ManagerEditTest, UndoOfPointsPutsAConstrainedShapeBackExactly)
{
    draw(MODE_HLINE, {{100, 100}, {300, 180}});
    LxShape* line = at(0);
    const QList<QPointF> placed = line->m_pts;
    line->backupPts();
    // setPts stores the given points as they are, even ends at different heights on a horizontal
    // line, and undo brings back the placed points exactly.
    manager.setPts(line, {{120, 140}, {320, 170}});
    EXPECT_EQ(line->m_pts, (QList<QPointF>{{120, 140}, {320, 170}}));
    stack().undo();
    EXPECT_EQ(line->m_pts, placed);
}

TEST_F(ManagerEditTest, ARecordEditIsOneUndoStep)
{
    draw(MODE_RECT, {{100, 100}, {200, 200}});
    LxShape* rect = at(0);
    tagShapeItem item;
    // getInfo fills the record for the shape at index 0, so changing its fields and sending it
    // back edits that shape.
    rect->getInfo(0, &item);
    item.name = "cell";
    item.lineColor = QColor(Qt::cyan);
    item.label.shown = 0x2;
    const int steps = stack().count();
    manager.updateShapeWithInfo(item);
    EXPECT_EQ(rect->m_name, "cell");
    EXPECT_EQ(rect->m_color, QColor(Qt::cyan));
    EXPECT_EQ(rect->m_label.shown, 0x2);
    ASSERT_EQ(stack().count(), steps + 1);
    // Name, colour and the points, which did not change.
    EXPECT_EQ(stack().command(steps)->childCount(), 3);
    stack().undo();
    EXPECT_EQ(rect->m_name, "R1");
    // Undo restores the default name R1 and the type's default colour.
    EXPECT_EQ(rect->m_color, getDefColor(SHAPE_RECT));

    // A bad index changes nothing.
    item.index = 4;
    // Index 4 matches no shape, so no step is pushed.
    manager.updateShapeWithInfo(item);
    EXPECT_EQ(stack().count(), steps + 1);
}

TEST_F(ManagerEditTest, RecordPointsAreCalibratedAndOnlyAppliedWhenGiven)
{
    // 1e6 pixels a metre is 1000 pixels a millimetre, so record values in mm times 1000 give
    // pixels.
    window.pixelsPerMetre = 1e6;
    window.measureUnit = UNIT_MM;  // 0.001 mm a pixel
    draw(MODE_LINE, {{100, 100}, {200, 100}});
    draw(MODE_RECT, {{500, 500}, {600, 600}});
    LxShape* line = at(0);

    tagShapeItem item;
    line->getInfo(0, &item);
    // 0.15 mm and 0.12 mm become x = 150 and y = 120 pixels.
    item.start = QPointF(0.15, 0.12);
    item.end = QPointF(0.25, 0.12);
    item.center = QPointF(0, 0);
    manager.updateShapeWithInfo(item);
    // The edited line becomes current, although the rectangle was drawn after it.
    EXPECT_EQ(manager.curShape(), line);
    ASSERT_EQ(line->m_pts.size(), 2);
    EXPECT_NEAR(line->getPt(0).x(), 150, 1e-9);
    EXPECT_NEAR(line->getPt(1).y(), 120, 1e-9);
    stack().undo();
    EXPECT_EQ(line->m_pts, (QList<QPointF>{{100, 100}, {200, 100}}));

    // A start of (0, 0) means "no start": the end alone is not applied.
    item.start = QPointF(0, 0);
    manager.updateShapeWithInfo(item);
    EXPECT_EQ(line->m_pts, (QList<QPointF>{{100, 100}, {200, 100}}));

    // A centre moves the whole shape; a point that is no number is no point.
    item.start = QPointF(qQNaN(), 0.1);
    item.center = QPointF(0.3, 0.2);
    // The NaN start is skipped. The centre (0.3, 0.2) mm is (300, 200) pixels, and the 100-pixel
    // line is moved to centre there, with its ends at x 250 and 350 on y 200.
    manager.updateShapeWithInfo(item);
    EXPECT_NEAR(line->getPt(0).x(), 250, 1e-9);
    EXPECT_NEAR(line->getPt(0).y(), 200, 1e-9);
    EXPECT_NEAR(line->getPt(1).x(), 350, 1e-9);
}

TEST_F(ManagerEditTest, FlipsMirrorEveryShapeWithinTheImage)
{
    draw(MODE_LINE, {{0, 10}, {300, 700}});
    LxShape* line = at(0);
    manager.hFlip();
    // x = 0 mirrors to 998 here, and flipping a second time restores the point exactly.
    EXPECT_EQ(line->getPt(0), QPointF(998, 10));
    manager.hFlip();
    manager.vFlip();
    EXPECT_EQ(line->getPt(1), QPointF(300, 98));
    manager.vFlip();
    EXPECT_EQ(line->m_pts, (QList<QPointF>{{0, 10}, {300, 700}}));

    LxShape::m_fW = 1001;
    manager.hFlip();
    EXPECT_EQ(line->getPt(0), QPointF(1000, 10));
    // Flips are no edits of their own.
    EXPECT_EQ(stack().count(), 1);
}

TEST_F(ManagerEditTest, ScaleBarHasItsPhysicalLengthAtTheImageCentre)
{
    window.pixelsPerMetre = 1e6;
    window.measureUnit = UNIT_MM;
    // 100 mm at 1000 pixels a millimetre is a length of 100000 pixels. The bar starts at (500,
    // 400) and is named with the abbreviation S.
    manager.setScaleBar(100, UNIT_MM);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(at(0)->m_type, SHAPE_SCALEBAR);
    EXPECT_DOUBLE_EQ(at(0)->getLength(), 100000);
    EXPECT_EQ(at(0)->getPt(0), QPointF(500, 400));
    EXPECT_EQ(at(0)->m_name, "S1");
    stack().undo();
    EXPECT_EQ(count(), 0);

    // Uncalibrated, a length is pixels whatever the unit.
    window.pixelsPerMetre = 0;
    // With pixelsPerMetre at 0 the unit is ignored, so both bars are 100 pixels long.
    manager.setScaleBar(100, UNIT_PIXEL);
    manager.setScaleBar(100, UNIT_MM);
    EXPECT_DOUBLE_EQ(at(0)->getLength(), 100);
    EXPECT_DOUBLE_EQ(at(1)->getLength(), 100);
}

TEST_F(ManagerEditTest, CalibrationLineSpansTheMiddleOfTheVisiblePart)
{
    lines(1);
    QSignalSpy lengths(&manager, &LxMeasureManager::calibrationLengthChanged);
    // Without a view there is nothing to lay it over.
    manager.enableCalibration(true);
    paint();
    EXPECT_EQ(lengths.count(), 0);

    window.visibleWidth = 333;
    window.visibleCentre = QPointF(400, 300);
    take();
    // Enabling makes the calibration line current without adding it to the list, hence index -1,
    // and it clears the focus of the listed line.
    manager.enableCalibration(true);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT)}));
    EXPECT_NE(manager.curShape(), nullptr);
    EXPECT_EQ(manager.indexOf(manager.curShape()), -1);
    EXPECT_FALSE(at(0)->m_focused);
    paint();
    // The length is sent on paint, not when the line is enabled.
    ASSERT_EQ(lengths.count(), 1);
    EXPECT_DOUBLE_EQ(lengths.at(0).at(0).toDouble(), 2 * 99);

    // A second start replaces the line; the end removes it.
    window.visibleWidth = 100;
    // Enabling again replaces the line with one sized for the new width, and the next paint
    // reports the new length.
    manager.enableCalibration(true);
    paint();
    EXPECT_DOUBLE_EQ(lengths.at(1).at(0).toDouble(), 60);
    take();
    manager.enableCalibration(false);
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT)}));
    // Disabling clears the current shape, and later paints send no further length.
    EXPECT_EQ(manager.curShape(), nullptr);
    paint();
    EXPECT_EQ(lengths.count(), 2);
}

TEST_F(ManagerEditTest, DraggingTheCalibrationLineMovesItsEnds)
{
    window.visibleWidth = 500;
    window.visibleCentre = QPointF(500, 400);
    manager.enableCalibration(true);
    QSignalSpy lengths(&manager, &LxMeasureManager::calibrationLengthChanged);
    paint();
    // Its end is a handle.
    drag(QPointF(650, 400), QPointF(650, 480));
    paint();
    // The line lies across the centre (500, 400) with its right end at 650, so its left end is at
    // 350. Dragging the right end down to y 480 gives hypot(300, 80).
    EXPECT_DOUBLE_EQ(lengths.last().at(0).toDouble(), std::hypot(300, 80));
    // Its edits are not recorded: it is no listed shape.
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(ManagerEditTest, FileShapesBecomeTheListWithoutUndo)
{
    auto* line = new LxArbLine;
    line->setPt(0, QPointF(1, 1));
    line->setPt(1, QPointF(50, 50));
    line->m_name = "stored";
    auto* point = new LxPoint;
    point->setPt(0, QPointF(5, 5));
    // An empty list sends nothing.
    manager.addExifShapes({});
    EXPECT_TRUE(take().empty());
    // The null entry is skipped. Two shapes are inserted at rows 0 and 1, the last becomes
    // current, and no undo step is pushed.
    manager.addExifShapes({line, nullptr, point});
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_INSERTED, 0), msg(MMSG_INSERTED, 1), msg(MMSG_CURRENT)}));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(manager.curShape(), point);
    EXPECT_EQ(stack().count(), 0);
    // Whole lists keep their names, even none.
    EXPECT_EQ(line->m_name, "stored");
    EXPECT_TRUE(point->m_name.isNull());

    QList<tagShapeItem> items;
    manager.getShapeItemList(items);
    ASSERT_EQ(items.size(), 2);
    // Each record carries its row index and its shape type.
    EXPECT_EQ(items.at(1).index, 1);
    EXPECT_EQ(items.at(1).type, SHAPE_POINT);
}

TEST_F(ManagerEditTest, AddingAWholeListIsOneUndoStepThatLeavesEarlierShapes)
{
    auto makeLine = [](double y) {
        auto* line = new LxArbLine;
        line->setPt(0, QPointF(10, y));
        line->setPt(1, QPointF(90, y));
        return line;
    };
    LxShape* a = makeLine(10);
    LxShape* b = makeLine(20);
    // Unlike addExifShapes, the command names the shapes by count, L1 and L2, and sends a
    // current-shape message before each insertion. The last shape added ends up current.
    stack().push(new AddAllShapesCommand(&manager, {a, b}));
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT), msg(MMSG_INSERTED, 0), msg(MMSG_CURRENT),
                                        msg(MMSG_INSERTED, 1)}));
    EXPECT_EQ(names(), (QStringList{"L1", "L2"}));
    EXPECT_EQ(manager.curShape(), b);

    stack().undo();
    // Undo removes the whole added list in one message.
    EXPECT_EQ(take(), (std::vector<Msg>{msg(MMSG_CURRENT), msg(MMSG_REMOVED, -1), msg(MMSG_REPAINT)}));
    EXPECT_EQ(count(), 0);
    stack().redo();
    EXPECT_EQ(names(), (QStringList{"L1", "L2"}));

    // Added after a drawn rectangle, its undo takes back only its own shapes.
    manager.reSetMMager();
    draw(MODE_RECT, {{300, 300}, {400, 400}});
    manager.setMeasureMode(MODE_SELECT);
    LxShape* rect = at(0);
    LxShape* c = makeLine(30);
    stack().push(new AddAllShapesCommand(&manager, {c}));
    // The added line is named L1 because the rectangle's R does not count toward L.
    EXPECT_EQ(names(), (QStringList{"R1", "L1"}));
    take();
    stack().undo();
    // The undo removes only row 1, the added line. The earlier rectangle stays and becomes current
    // again.
    EXPECT_EQ(take().front(), msg(MMSG_REMOVED, 1));
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(at(0), rect);
    EXPECT_EQ(manager.curShape(), rect);
}

TEST_F(ManagerEditTest, CurrentShapeTypeAndEndPointType)
{
    // With no current shape the type reads 0.
    EXPECT_EQ(manager.getCurShapeType(), 0);
    draw(MODE_RECT, {{300, 300}, {400, 400}});
    draw(MODE_ARROW, {{500, 500}, {600, 600}});
    manager.setMeasureMode(MODE_SELECT);
    EXPECT_EQ(manager.getCurShapeType(), SHAPE_ARROW);
    manager.choseShape(0, false);
    EXPECT_EQ(manager.getCurShapeType(), SHAPE_RECT);
    manager.setCurShape(nullptr);
    EXPECT_EQ(manager.getCurShapeType(), 0);

    EXPECT_EQ(manager.endPointType(), ENDPT_PLAIN);
    // The setter stores any value, even one cast from 3.
    manager.setEndPointType(static_cast<eEndPtType>(3));
    EXPECT_EQ(manager.endPointType(), 3);
}

TEST_F(ManagerEditTest, CopiesAreNewShapesOwnedByTheCaller)
{
    TextEditDialog::setAnswerFunction([](TextEditDialog& d) {
        d.setTextString("note");
        d.onAccept();
    });
    draw(MODE_TEXT, {{10, 10}, {100, 40}});
    manager.setScaleBar(80, UNIT_PIXEL);
    // The list starts with the manager's own text shape. getShapeList replaces its contents, since
    // it ends with two entries rather than three.
    QList<LxShape*> copies{at(0)};
    manager.getShapeList(copies);
    ASSERT_EQ(copies.size(), 2);
    // The copies belong to the test and are freed here, while the manager's list still holds both
    // originals.
    std::unique_ptr<LxShape> text(copies.at(0));
    std::unique_ptr<LxShape> bar(copies.at(1));
    EXPECT_NE(text.get(), at(0));
    EXPECT_EQ(text->getText(), "note");
    EXPECT_EQ(text->m_name, "T1");
    EXPECT_DOUBLE_EQ(bar->getLength(), 80);
    EXPECT_EQ(count(), 2);
}

TEST_F(ManagerEditTest, ProfileReportsTheEndsOfTheCurrentLine)
{
    QSignalSpy profile(&manager, &LxMeasureManager::postProfileMsg);
    draw(MODE_ARROW, {{10, 20}, {30, 40}});
    // Drawing the arrow emits its two ends for the profile.
    ASSERT_FALSE(profile.isEmpty());
    EXPECT_EQ(profile.last().at(0).toPointF(), QPointF(10, 20));
    EXPECT_EQ(profile.last().at(1).toPointF(), QPointF(30, 40));
    draw(MODE_RECT, {{100, 100}, {200, 200}});
    // With a rectangle current, the profile gets (0, 0) for both ends.
    manager.updateProfile();
    EXPECT_EQ(profile.last().at(0).toPointF(), QPointF(0, 0));
    EXPECT_EQ(profile.last().at(1).toPointF(), QPointF(0, 0));
}

// Draw, edit in the property dialog, nudge: three steps back, three forward.
TEST_F(ManagerEditTest, UndoWalksBackThroughDrawEditAndMove)
{
    draw(MODE_RECT, {{100, 100}, {200, 200}});
    manager.setMeasureMode(MODE_SELECT);
    // The window's editor sets a colour and returns true, and the double-click below applies this
    // as one edit.
    window.editor = [](tagShapeItem* item) {
        item->lineColor = QColor(Qt::darkYellow);
        return true;
    };
    // A double-click on the rectangle's left edge opens the editor for it.
    doubleClick(QPointF(100, 130));
    manager.choseShape(0, false);
    manager.move(DIRECTION_RIGHT, 1);
    manager.move(DIRECTION_DOWN, 1);
    LxShape* rect = at(0);
    // Two one-pixel nudges move the corner from (100, 100) to (101, 101), each as its own step.
    EXPECT_EQ(rect->getPt(0), QPointF(101, 101));

    stack().undo();
    stack().undo();
    EXPECT_EQ(rect->getPt(0), QPointF(100, 100));
    // The third undo takes back the editor's colour, and the fourth takes back the drawing.
    stack().undo();
    EXPECT_EQ(rect->m_color, getDefColor(SHAPE_RECT));
    stack().undo();
    EXPECT_EQ(count(), 0);

    for (int i = 0; i < 4; ++i)
        stack().redo();
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(at(0)->m_name, "R1");
    EXPECT_EQ(at(0)->m_color, QColor(Qt::darkYellow));
    EXPECT_EQ(at(0)->getPt(0), QPointF(101, 101));
}

}  // namespace
