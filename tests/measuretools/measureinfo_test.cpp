// The result table: rows following the main window's calls, telling clicks
// from double clicks, choosing rows with Control, Shift and the keys, in-cell
// edits reported as changed records, and the property dialog on a double
// click. Cells are drawn, and get an editor widget only while edited.
#include "measure/lxshape.h"
#include "measuretools/infobaseitem.h"
#include "measuretools/infodialog.h"
#include "measuretools/infotable.h"
#include "measuretools/labelitem.h"
#include "measuretools/lxmeasureinfo.h"
#include "measuretools/lxmeasureitem.h"
#include "measure/multikeys.h"
#include "measuretools/penitems.h"
#include "measuretools/resultdelegate.h"
#include "measure/texteditdialog.h"
#include "tests/measuretools/resulttexts.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Column numbers of the cells the tests touch.
enum { VISIBLE = 0, LOCK = 1, NAME = 3, LABEL = 4, TEXT = 5, START = 7, LENGTH = 12, WIDTH = 16, COLOR = 17, STYLE = 18 };

using Message = QPair<int, int>;

// Each test builds a fresh LxMeasureInfo and drives it the way the main window and the user do,
// then checks the rows, the choice and the pairs recorded in messages. The helpers turn user
// actions into the events the table sees: press sends a press and a release, click also runs the
// pending single click at once, and type and choose open a cell's editor before acting on it.
class MeasureInfoTest : public ::testing::Test {
protected:
    MeasureInfoTest()
    {
        // Registers eMMsg with Qt's meta-type system, so the postTableMsg argument can be carried
        // by queued connections and signal spies.
        qRegisterMetaType<eMMsg>();
        // g_iMulti is the global Control or Shift state the table's click handling reads. It is
        // cleared here and in the destructor so that one test's modifier cannot leak into the
        // next.
        g_iMulti = 0;
        // The image size in LxShape bounds typed coordinates: the "point beyond the image" edit
        // expects a typed y of 5000 to be stored as 1080.
        LxShape::m_fW = 1920;
        LxShape::m_fH = 1080;
        // The tests press at cell centres, so the cells they touch have to lie inside the shown
        // viewport; the drawing test widens the widget further for the later columns.
        info.resize(1600, 400);
        info.show();
        // Editors end when the focus leaves them, as in the program's window.
        QApplication::setActiveWindow(&info);
        // Connected once the widget exists, so every message it posts from then on lands in
        // messages.
        connect();
    }
    ~MeasureInfoTest() override
    {
        g_iMulti = 0;
        // Clears the dialog answer a text test installed, so no later test finds it answering a
        // dialog it did not expect.
        TextEditDialog::setAnswerFunction(nullptr);
    }

    // Records each posted message as a pair of the message number and its value, in the order
    // posted, which is what the tests compare against.
    void connect()
    {
        QObject::connect(&info, &LxMeasureInfo::postTableMsg,
                         [this](eMMsg msg, int value) { messages.append({int(msg), value}); });
    }
    // A line record. Its index picks where addShapeItem inserts it and which row updateShapeItem
    // replaces.
    static tagShapeItem item(int index, const QString& name)
    {
        tagShapeItem it;
        it.index = index;
        it.type = SHAPE_LINE;
        it.name = name;
        it.visible = true;
        it.lineColor = QColor(QStringLiteral("blue"));
        // Supports and shows label bit 0x08; the label "none" edit later expects the supported
        // half to stay 0x08 while the shown half becomes 0.
        it.label = {0x08, 0x08};
        it.start = {10, 20};
        it.end = {110, 20};
        it.length = 100;
        // A null centre, so the centre cell shows "--" and is not editable.
        it.center = {};
        // -1 marks a measure a line lacks; such cells show "--", as column 9 does.
        it.diameter = it.perimeter = it.area = it.angle = it.distance = it.width = -1;
        return it;
    }
    void addRows(int count)
    {
        // Row i gets index i, which equals the row count at that moment, so every row is appended
        // in order as L1, L2 and so on.
        for (int i = 0; i < count; ++i)
            info.addShapeItem(item(i, QStringLiteral("L%1").arg(i + 1)));
    }
    QStringList names() const
    {
        QStringList list;
        // Read from the widget's stored records in row order, not from the drawn cells.
        for (const tagShapeItem& it : info.itemList())
            list << it.name;
        return list;
    }
    InfoTable* table() const { return info.findChild<InfoTable*>(); }
    // The table's single-click timer; while it runs, a press is still waiting to be told apart
    // from a double click.
    QTimer* timer() const { return table()->findChild<QTimer*>(); }
    QModelIndex at(int row, int column) const { return table()->model()->index(row, column); }
    // The editor a cell is drawn with.
    const LxMeasureItem* drawn(int row, int column) const
    {
        // Reads what a cell shows without an editor widget, through the delegate that paints it.
        return qobject_cast<ResultDelegate*>(table()->itemDelegate())->drawnCell(at(row, column));
    }
    // The editor open over a cell; null while the cell is only drawn.
    LxMeasureItem* editing(int row, int column) const
    {
        // indexWidget holds the widget placed over a cell, and it is only set while that cell is
        // being edited.
        return qobject_cast<LxMeasureItem*>(table()->indexWidget(at(row, column)));
    }
    QPoint cellCentre(int row, int column) const { return table()->visualRect(at(row, column)).center(); }
    void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        // No modifiers reach the table this way: Control and Shift come from g_iMulti, which the
        // tests set before clicking.
        QTest::mousePress(table()->viewport(), button, Qt::NoModifier, pos);
        QTest::mouseRelease(table()->viewport(), button, Qt::NoModifier, pos);
    }
    // A plain click that the timer lets through.
    void click(int row, int column = NAME, QPoint offset = QPoint())
    {
        press(cellCentre(row, column) + offset);
        // The timer runs only when the press chose a row cell. Calling the handler here does what
        // its 200 ms timeout would, without waiting.
        if (timer()->isActive())
            table()->onSingleClicked();
    }
    void doubleClick(int row, int column = NAME)
    {
        const QPoint pos = cellCentre(row, column);
        // The first press and release start the single-click timer; the double-click event that
        // follows, as Qt sends it for a second press, is expected to stop that timer.
        press(pos);
        QMouseEvent event(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table()->viewport(), &event);
    }
    void key(int k, QEvent::Type type = QEvent::KeyPress)
    {
        // The events go straight to the widget's key handlers with no focus involved; the last
        // test checks the path through the table's own key events.
        QKeyEvent event(type, k, Qt::NoModifier);
        if (type == QEvent::KeyPress)
            info.handleKeyPressEvent(&event, true);
        else
            info.handleKeyReleaseEvent(&event);
    }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex& index : table()->selectionModel()->selectedRows())
            rows << index.row();
        // Sorted so the rows compare with the ascending lists the tests expect.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Runs answer on the property dialog once it is shown modally.
    void answerDialog(std::function<void(InfoDialog&)> answer)
    {
        // The dialog's exec blocks the test until the dialog closes, so the answer is queued with
        // a zero timer that runs inside the dialog's own event loop. If no InfoDialog is the
        // active modal widget at that moment, answer never runs.
        QTimer::singleShot(0, [answer] {
            if (auto* dialog = qobject_cast<InfoDialog*>(QApplication::activeModalWidget()))
                answer(*dialog);
        });
    }
    // The line edit open in the cell, if any.
    QLineEdit* lineEdit(int row, int column) const
    {
        LxMeasureItem* editor = editing(row, column);
        // A point cell holds one line edit per coordinate and shows only the one being edited, so
        // the first visible edit is the one returned.
        for (QLineEdit* edit : editor ? editor->findChildren<QLineEdit*>() : QList<QLineEdit*>()) {
            if (!edit->isHidden())
                return edit;
        }
        return nullptr;
    }
    // Types text into a string cell or a coordinate of a point cell (0 x,
    // 1 y) as the user does: a click on the row, a click on the cell, the
    // text and Return. False when the cell opened no line edit.
    bool type(int row, int column, const QString& text, int coordinate = 0)
    {
        // For columns 6 to 8, the click lands a quarter of a column width left of the centre for
        // x, or right of it for y. A 140-pixel START column gives an offset of 35.
        const QPoint half(table()->columnWidth(column) / 4, 0);
        const QPoint offset = column >= 6 && column <= 8 ? (coordinate ? half : -half) : QPoint();
        // A click on a row that is not current only chooses it, so that click comes first and the
        // second click opens the editor.
        if (table()->currentRow() != row)
            click(row, NAME);
        click(row, column, offset);
        QLineEdit* edit = lineEdit(row, column);
        if (!edit)
            return false;
        // Cleared after the clicks, so messages holds only what the edit itself posts.
        messages.clear();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    }
    // A press on a list cell opens its list; the user then picks an entry.
    void choose(int row, int column, int entry)
    {
        press(cellCentre(row, column));
        auto* list = qobject_cast<QComboBox*>(editing(row, column)->editor());
        // The press opened the list's popup; it is closed before the entry is set, as a user's
        // pick in it would leave it.
        list->hidePopup();
        list->setCurrentIndex(entry);
    }

    // Declared before info, so it is built before the widget and destroyed after it.
    IdTexts texts = resultTexts();
    LxMeasureInfo info;
    QList<Message> messages;
};

TEST_F(MeasureInfoTest, RowsAreInsertedRefreshedAndRemovedAsTheWindowSays)
{
    addRows(3);
    // Index 1 inserts before the second row, while 9, past the end, and -1 both append.
    info.addShapeItem(item(1, QStringLiteral("new")));
    info.addShapeItem(item(9, QStringLiteral("end")));
    info.addShapeItem(item(-1, QStringLiteral("end2")));
    EXPECT_EQ(names(), (QStringList{"L1", "new", "L2", "L3", "end", "end2"}));
    EXPECT_EQ(table()->rowCount(), 6);
    EXPECT_EQ(table()->columnWidth(START), 140);
    EXPECT_EQ(table()->columnWidth(VISIBLE), 60);
    // A row fits the columns again, hidden ones for when they show.
    QList<bool> shown;
    for (int column = 0; column < table()->columnCount(); ++column)
        shown.append(column != START);
    // START is hidden and both widths are then shrunk, so the next insert has to bring them back.
    info.setShapeItemStates(shown);
    table()->setColumnWidth(START, 10);
    table()->setColumnWidth(VISIBLE, 10);
    info.addShapeItem(item(-1, QStringLiteral("end3")));
    // The insert restores VISIBLE to 60 at once; START, though hidden, gets its 140 back when it
    // is shown again.
    EXPECT_EQ(table()->columnWidth(VISIBLE), 60);
    shown[START] = true;
    info.setShapeItemStates(shown);
    EXPECT_EQ(table()->columnWidth(START), 140);
    // Removes end3, the seventh row, so the later checks see six rows.
    info.rmShapeItem(6);

    tagShapeItem changed = item(2, QStringLiteral("renamed"));
    info.updateShapeItem(changed);
    // Index 6 on six rows and index -1 name no row, so neither update changes anything.
    info.updateShapeItem(item(6, QStringLiteral("nowhere")));
    info.updateShapeItem(item(-1, QStringLiteral("nowhere")));
    EXPECT_EQ(names(), (QStringList{"L1", "new", "renamed", "L3", "end", "end2"}));
    EXPECT_EQ(qobject_cast<InfoBaseItem*>(drawn(2, NAME)->editor())->text(), QStringLiteral("renamed"));

    info.rmShapeItem(6);
    EXPECT_EQ(names().size(), 6) << "a row past the end removes nothing";
    // The two numbers bound a range either way round: rows 2 through 5 go, which leaves two of the
    // six rows.
    info.rmShapeItem(5, 2);
    EXPECT_EQ(names(), (QStringList{"L1", "new"}));
    info.rmShapeItem(1, 40);
    EXPECT_EQ(names(), QStringList{"L1"}) << "capped at the last row";
    // -1 removes every row.
    info.rmShapeItem(-1);
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << "the window's calls post nothing";

    // An empty table gives a default record whose index is the asked row.
    const tagShapeItem empty = info.getShapeItem(0);
    EXPECT_EQ(empty.index, 0);
    EXPECT_TRUE(empty.name.isNull());
    EXPECT_FALSE(empty.lineColor.isValid());
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.start, QPointF());
}

// Opening an image with many shapes adds a row per shape: each insert sizes
// its own row only, so that n rows cost n and not n squared. A row the
// table already sized keeps its height through later inserts.
TEST_F(MeasureInfoTest, AnInsertSizesOnlyItsOwnRow)
{
    addRows(2);
    const int fitted = table()->rowHeight(1);
    // A height the table would not pick itself; if an insert sized every row, row 0 would lose it.
    table()->setRowHeight(0, fitted + 17);
    info.addShapeItem(item(-1, QStringLiteral("L3")));
    info.addShapeItem(item(-1, QStringLiteral("L4")));
    EXPECT_EQ(table()->rowHeight(0), fitted + 17);
    EXPECT_EQ(table()->rowHeight(3), fitted) << "the new row is sized to its contents";
}

// A table of many shapes holds no widget per cell: the cells are drawn as
// their editors look, and a cell gets an editor only while it is edited.
TEST_F(MeasureInfoTest, CellsAreDrawnWithoutAWidgetPerCell)
{
    // Wider, so the colour column and the columns around it are in view for the grab.
    info.resize(2600, 400);
    addRows(2);
    QApplication::processEvents();
    // grab paints the viewport into an image, so the pixels are what the delegate drew with no
    // editor widget present.
    const QImage shot = table()->viewport()->grab().toImage();
    // Counts the pixels of row 0's cell in the given column that the predicate accepts.
    auto pixels = [&](int column, std::function<bool(QColor)> match) {
        const QRect cell = table()->visualRect(at(0, column));
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += match(shot.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(pixels(COLOR, [](QColor c) { return c == QColor(Qt::blue); }), 200) << "the colour swatch";
    EXPECT_GT(pixels(NAME, [](QColor c) { return c.lightness() < 100; }), 10) << "the name's text";
    // The bottom-left pixel lies below the two rows, so it gives the empty background colour.
    EXPECT_GT(pixels(VISIBLE, [&](QColor c) { return c != shot.pixelColor(0, shot.height() - 1); }), 20)
        << "the visibility icon";

    // With 302 rows the viewport still holds no child widget, and the last row takes the first
    // row's height.
    addRows(300);
    QApplication::processEvents();
    EXPECT_TRUE(table()->viewport()->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(table()->rowHeight(301), table()->rowHeight(0));
    // The first click chooses row 1; the second, on the current row, opens its name editor.
    click(1, NAME);
    click(1, NAME);
    EXPECT_EQ(table()->viewport()->findChildren<LxMeasureItem*>().size(), 1) << "the one being edited";
}

TEST_F(MeasureInfoTest, AListUnderThePointerShowsItsHoverLook)
{
    addRows(1);
    QApplication::processEvents();
    const QRect cell = table()->visualRect(at(0, LABEL));
    const QImage before = table()->viewport()->grab(cell).toImage();
    // A hover move to the label cell's centre with (-1, -1) as the old position; the later leave
    // event reverses the two positions.
    QHoverEvent hover(QEvent::HoverMove, cell.center(), QPoint(-1, -1));
    QApplication::sendEvent(table()->viewport(), &hover);
    const QImage over = table()->viewport()->grab(cell).toImage();
    EXPECT_NE(over, before);
    QHoverEvent leave(QEvent::HoverLeave, QPoint(-1, -1), cell.center());
    QApplication::sendEvent(table()->viewport(), &leave);
    EXPECT_EQ(table()->viewport()->grab(cell).toImage(), before);
}

TEST_F(MeasureInfoTest, CellsShowTheRecordAndDashesForWhatTheShapeLacks)
{
    addRows(1);
    // The text held by a cell's drawn editor.
    auto shown = [&](int column) { return qobject_cast<InfoBaseItem*>(drawn(0, column)->editor())->text(); };
    // Column 2 holds the name of the shape's kind.
    EXPECT_EQ(shown(2), IdTexts::of("ids_line"));
    EXPECT_EQ(shown(NAME), QStringLiteral("L1"));
    EXPECT_EQ(shown(TEXT), QStringLiteral("--"));
    // Lengths show two decimals, so 100 becomes "100.00".
    EXPECT_EQ(shown(LENGTH), QStringLiteral("100.00"));
    EXPECT_EQ(shown(9), QStringLiteral("--"));
    EXPECT_FALSE(drawn(0, TEXT)->isEditable()) << "a shape without text";
    EXPECT_FALSE(drawn(0, 6)->isEditable()) << "a shape without centre";
    EXPECT_TRUE(drawn(0, START)->isEditable());
    // Entry 15 of the colour list is blue, the colour item() sets.
    EXPECT_EQ(qobject_cast<PenColorItem*>(drawn(0, COLOR)->editor())->currentIndex(), 15);
}

TEST_F(MeasureInfoTest, AClickChoosesARowOnlyWhenTheTimerRunsOut)
{
    addRows(3);
    // The press alone starts the 200 ms timer that tells a click from a double click; nothing is
    // chosen until the timer fires.
    press(cellCentre(1, NAME));
    ASSERT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 200);
    EXPECT_TRUE(messages.isEmpty()) << "a press alone chooses nothing";
    EXPECT_TRUE(selectedRows().isEmpty());
    // Does what the timeout does: row 1 becomes current and the only chosen row, and this is
    // reported with MMSG_CURRENT.
    table()->onSingleClicked();
    EXPECT_EQ(messages, (QList<Message>{{MMSG_CURRENT, 1}}));
    EXPECT_EQ(table()->currentRow(), 1);
    EXPECT_EQ(info.chosenRows(), QList<int>{1});
    EXPECT_EQ(editing(1, NAME), nullptr) << "a first click edits nothing";
}

TEST_F(MeasureInfoTest, PressesOutsideACellOrWithTheRightButtonStartNoTimer)
{
    addRows(2);
    // Row 0 is made current first, so the next press can show it cleared.
    click(0);
    messages.clear();
    // The test expects a press at the viewport's top-left corner to start no timer and to leave no
    // current row.
    press(QPoint(0, 0));
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(table()->currentRow(), -1) << "the current cell is cleared";
    // Two rows do not fill the 400-pixel widget, so this point lies below them.
    press(QPoint(5, table()->viewport()->height() - 5));
    EXPECT_FALSE(timer()->isActive()) << "below the last row";
    // A right-button press on a row starts no timer either.
    press(cellCentre(1, NAME), Qt::RightButton);
    EXPECT_FALSE(timer()->isActive());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MeasureInfoTest, AClickOnTheCurrentRowEditsThePressedCell)
{
    addRows(2);
    click(1, NAME);
    click(1, NAME);
    ASSERT_NE(lineEdit(1, NAME), nullptr);
    // The name editor takes the focus with its whole text selected, so typing replaces the text.
    EXPECT_TRUE(lineEdit(1, NAME)->hasFocus());
    EXPECT_EQ(lineEdit(1, NAME)->selectedText(), QStringLiteral("L2"));

    // A quarter of the START column left of its centre falls in the left half, which is the x
    // coordinate.
    const int half = table()->columnWidth(START) / 2;
    click(1, START, QPoint(-half / 2, 0));
    EXPECT_EQ(editing(1, NAME), nullptr) << "the name edit ended with the focus";
    ASSERT_NE(editing(1, START), nullptr);
    QList<InfoBaseItem*> coordinates = editing(1, START)->findChildren<InfoBaseItem*>();
    EXPECT_FALSE(coordinates.at(0)->findChild<QLineEdit*>()->isHidden()) << "left half: x";
    EXPECT_TRUE(coordinates.at(1)->findChild<QLineEdit*>()->isHidden());
    QTest::keyClick(coordinates.at(0)->findChild<QLineEdit*>(), Qt::Key_Return);
    // The closed editor is removed through deferred deletion, so those events are run before
    // checking that it is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editing(1, START), nullptr) << "Return ends the edit";
    click(1, START, QPoint(half / 2, 0));
    ASSERT_NE(editing(1, START), nullptr);
    coordinates = editing(1, START)->findChildren<InfoBaseItem*>();
    EXPECT_FALSE(coordinates.at(1)->findChild<QLineEdit*>()->isHidden()) << "right half: y";
}

TEST_F(MeasureInfoTest, ADoubleClickChoosesTheRowOnceAndOpensTheDialogWithoutEditing)
{
    addRows(3);
    int shownDialogs = 0;
    // The dialog shows modally during doubleClick. The answer counts it, checks that it holds row
    // 2's record and closes it.
    answerDialog([&](InfoDialog& dialog) {
        ++shownDialogs;
        EXPECT_EQ(dialog.shapeItem().name, QStringLiteral("L3"));
        dialog.reject();
    });
    // Only one MMSG_CURRENT is expected for the two presses, and no editor is opened.
    doubleClick(2);
    EXPECT_FALSE(timer()->isActive()) << "the pending single click never fires";
    EXPECT_EQ(shownDialogs, 1);
    EXPECT_EQ(messages, (QList<Message>{{MMSG_CURRENT, 2}}));
    EXPECT_EQ(table()->currentRow(), 2);
    EXPECT_EQ(editing(2, NAME), nullptr);
}

TEST_F(MeasureInfoTest, AnAcceptedDialogPostsTheChangedRowOnly)
{
    addRows(2);
    // The window inserted a row above without refreshing the others: row 1's
    // stored record still says index 0.
    info.addShapeItem(item(0, QStringLiteral("L0")));
    ASSERT_EQ(info.getShapeItem(1).index, 0);

    // Accepts with no field changed.
    answerDialog([](InfoDialog& dialog) { dialog.onAccepted(); });
    doubleClick(1);
    EXPECT_EQ(messages, (QList<Message>{{MMSG_CURRENT, 1}})) << "OK without a change posts only 6";

    messages.clear();
    answerDialog([](InfoDialog& dialog) {
        // The dialog's first line edit holds the name; "edge" is expected on row 1 below.
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("edge"));
        dialog.onAccepted();
    });
    doubleClick(1);
    EXPECT_EQ(messages, (QList<Message>{{MMSG_CURRENT, 1}, {MMSG_REPAINT, 1}}));
    EXPECT_EQ(names(), (QStringList{"L0", "edge", "L2"})) << "the edit lands on the clicked row";
    // The accept also corrects row 1's stored index from 0 to 1.
    EXPECT_EQ(info.getShapeItem(1).index, 1);
}

TEST_F(MeasureInfoTest, ControlShiftAndKeysChooseRows)
{
    addRows(7);
    // A step performs an action, then gives the messages it must post and the rows chosen after
    // it.
    struct Step {
        std::function<void()> act;
        QList<Message> posted;
        QList<int> chosen;
    };
    // Each factory captures row by value. Capturing the parameter by reference would leave the
    // stored lambda reading a dead variable. g_iMulti is set before the click because the table
    // reads it during the click.
    auto plain = [&](int row) { return [&, row] { g_iMulti = 0; click(row); }; };
    auto shift = [&](int row) { return [&, row] { g_iMulti = MULTI_SHIFT; click(row); }; };
    auto control = [&](int row) { return [&, row] { g_iMulti = MULTI_CONTROL; click(row); }; };
    // A range value packs the far row above 16 bits and the anchor below them: shift(6) with
    // anchor 4 posts (6 << 16) | 4 = 393220. Control+A puts the row count in the high half, 7 <<
    // 16 for seven rows, and Escape posts -1.
    const Step steps[] = {
        {shift(4), {}, {}},                                      // no anchor yet: only sets it
        {shift(6), {{MMSG_RANGE, (6 << 16) | 4}}, {4, 5, 6}},
        {plain(5), {{MMSG_CURRENT, 5}}, {5}},
        {shift(2), {{MMSG_RANGE, (2 << 16) | 5}}, {2, 3, 4, 5}},
        {control(3), {{MMSG_APPENDED, 3}}, {2, 4, 5}},           // already chosen: removed, still posted
        {control(6), {{MMSG_APPENDED, 6}}, {2, 4, 5, 6}},
        {[&] { g_iMulti = 0; key(Qt::Key_Escape); }, {{MMSG_RANGE, -1}}, {}},
        {[&] { key(Qt::Key_Escape); }, {{MMSG_RANGE, -1}}, {}},   // even when nothing is chosen
        {[&] { key(Qt::Key_A); }, {}, {}},                       // A without Control
        {[&] { key(Qt::Key_Control); key(Qt::Key_A); }, {{MMSG_RANGE, 7 << 16}}, {0, 1, 2, 3, 4, 5, 6}},
    };
    int n = 0;
    for (const Step& step : steps) {
        // Cleared on each step, so each step's list holds only its own posts.
        messages.clear();
        step.act();
        EXPECT_EQ(messages, step.posted) << "step " << n;
        QList<int> chosen = info.chosenRows();
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, step.chosen) << "step " << n;
        // The click that only set the anchor still made its row current.
        if (n > 0) {
            EXPECT_EQ(selectedRows(), step.chosen) << "step " << n;
        }
        ++n;
    }
    // Releasing Control resets g_iMulti, which the Control press in the last step had set.
    key(Qt::Key_Control, QEvent::KeyRelease);
    EXPECT_EQ(g_iMulti, 0);
}

TEST_F(MeasureInfoTest, ChoosingAllOfAnEmptyTableAndTheWindowsChoices)
{
    // With no rows, Control+A posts a range of 0, which is the row count 0 shifted up 16 bits.
    key(Qt::Key_Control);
    key(Qt::Key_A);
    EXPECT_EQ(messages, (QList<Message>{{MMSG_RANGE, 0}}));
    key(Qt::Key_Control, QEvent::KeyRelease);

    addRows(4);
    messages.clear();
    // true makes row 2 current and the only chosen row.
    info.choseShapeItem(2, true);
    EXPECT_EQ(table()->currentRow(), 2);
    EXPECT_EQ(info.chosenRows(), QList<int>{2});
    // false toggles a row in the choice: row 0 is added and then removed again, row 3 stays, and
    // -1 changes nothing.
    info.choseShapeItem(0, false);
    info.choseShapeItem(3, false);
    info.choseShapeItem(0, false);
    info.choseShapeItem(-1, false);
    EXPECT_EQ(info.chosenRows(), (QList<int>{2, 3}));
    EXPECT_EQ(selectedRows(), (QList<int>{2, 3}));
    // Chooses rows 1 through 3, the range between the two numbers.
    info.addItem2List(3, 1);
    EXPECT_EQ(info.chosenRows(), (QList<int>{1, 2, 3}));
    // -1 as the first number empties the choice.
    info.addItem2List(-1, 2);
    EXPECT_TRUE(info.chosenRows().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MeasureInfoTest, InCellEditsPostTheRowWhenTheRecordChanged)
{
    addRows(2);
    // Each row gives an edit, whether it posts MMSG_REPAINT for row 1, and a check on the stored
    // record. The rows run in order on the same record, so each one starts from what the earlier
    // rows left.
    const struct {
        const char* what;
        std::function<void()> edit;
        bool posted;
        std::function<bool(const tagShapeItem&)> stored;
    } rows[] = {
        {"same name", [&] { EXPECT_TRUE(type(1, NAME, QStringLiteral("L2"))); }, false,
         [](const tagShapeItem& it) { return it.name == "L2"; }},
        {"new name", [&] { EXPECT_TRUE(type(1, NAME, QStringLiteral("edge"))); }, true,
         [](const tagShapeItem& it) { return it.name == "edge"; }},
        {"point to origin",
         [&] {
             // Moves the start onto the y axis at (0, 20) first, so a typed y of 0 would make it
             // the origin, which the point cell drops: nothing is posted and the start stays.
             tagShapeItem onAxis = info.getShapeItem(1);
             onAxis.start = {0, 20};
             info.updateShapeItem(onAxis);
             EXPECT_TRUE(type(1, START, "0", 1));
         },
         false, [](const tagShapeItem& it) { return it.start == QPointF(0, 20); }},
        {"point beyond the image", [&] { type(1, START, "-3"); type(1, START, "5000", 1); }, true,
         [](const tagShapeItem& it) { return it.start == QPointF(0, 1080); }},
        {"hide", [&] { QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cellCentre(1, VISIBLE)); }, true,
         [](const tagShapeItem& it) { return !it.visible; }},
        {"label none", [&] { choose(1, LABEL, 0); }, true,
         [](const tagShapeItem& it) { return it.label.shown == 0 && it.label.supported == 0x08; }},
        {"colour", [&] { choose(1, COLOR, 3); }, true,
         [](const tagShapeItem& it) { return it.lineColor == QColor("orangered"); }},
        {"wider, on the spin box's up arrow",
         [&] {
             const QRect cell = table()->visualRect(at(1, WIDTH));
             // Near the right edge in the cell's top quarter, where the spin box's up arrow is
             // drawn; one step up gives width 1.
             press(QPoint(cell.right() - 4, cell.top() + cell.height() / 4));
         },
         true, [](const tagShapeItem& it) { return it.lineWidth == 1; }},
        {"next style, by the wheel",
         [&] {
             const QPoint pos = cellCentre(1, STYLE);
             // An angle delta of (0, -120) is one wheel notch down, which moves the style list to
             // its next entry, 1.
             QWheelEvent wheel(pos, table()->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(table()->viewport(), &wheel);
         },
         true, [](const tagShapeItem& it) { return it.lineStyle == 1; }},
    };
    for (const auto& row : rows) {
        messages.clear();
        row.edit();
        // The type helper clears messages again after its clicks, so for typed rows only the last
        // typing's posts count.
        EXPECT_EQ(messages, (row.posted ? QList<Message>{{MMSG_REPAINT, 1}} : QList<Message>{})) << row.what;
        EXPECT_TRUE(row.stored(info.getShapeItem(1))) << row.what;
        // The stored index stays 1 through every edit.
        EXPECT_EQ(info.getShapeItem(1).index, 1) << row.what;
        EXPECT_FALSE(timer()->isActive()) << row.what << ": a press on a button or list chooses no row";
        // Runs deferred deletions so the ended editor is really gone before the check.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(table()->viewport()->findChildren<LxMeasureItem*>().isEmpty())
            << row.what << ": the edit's editor is gone";
        EXPECT_EQ(table()->currentIndex().row(), 1) << row.what;
    }
    // Row 0 is never touched by the edits on row 1.
    EXPECT_EQ(info.getShapeItem(0).name, QStringLiteral("L1"));
}

TEST_F(MeasureInfoTest, APressOnAListOpensItWithoutChoosingTheRow)
{
    addRows(2);
    // Row 0 is made current, so the later press can be seen not to change it.
    click(0);
    messages.clear();
    // A single press on a list cell opens its editor and its list without the timer and without a
    // message.
    press(cellCentre(1, COLOR));
    ASSERT_NE(editing(1, COLOR), nullptr);
    auto* list = qobject_cast<QComboBox*>(editing(1, COLOR)->editor());
    EXPECT_TRUE(list->view()->isVisible()) << "the list is open";
    EXPECT_EQ(list->currentIndex(), 15) << "on the row's colour";
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(table()->currentRow(), 0);
    EXPECT_FALSE(timer()->isActive());

    // Closed without a choice, it stays until a click elsewhere.
    list->hidePopup();
    // A click elsewhere ends the list's editor and chooses row 1, while the colour stays blue.
    click(1, NAME);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editing(1, COLOR), nullptr);
    EXPECT_EQ(messages, (QList<Message>{{MMSG_CURRENT, 1}}));
    EXPECT_EQ(info.getShapeItem(1).lineColor, QColor(QStringLiteral("blue")));
}

TEST_F(MeasureInfoTest, RefillingARowReportsNothingAndHonoursItsLock)
{
    addRows(1);
    tagShapeItem locked = item(0, QStringLiteral("fixed"));
    locked.lock = true;
    // Supports label bits 0x108 and shows 0x100.
    locked.label = {0x108, 0x100};
    locked.lineColor = QColor(QStringLiteral("gold"));
    // Refilling a row with updateShapeItem posts nothing, even when the record differs.
    info.updateShapeItem(locked);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(drawn(0, COLOR)->editor()->isEnabled());
    EXPECT_FALSE(drawn(0, VISIBLE)->editor()->isEnabled());
    EXPECT_TRUE(drawn(0, LOCK)->editor()->isEnabled()) << "a locked row can be unlocked";
    // A locked name opens no line edit, so type returns false and the name stays.
    EXPECT_FALSE(type(0, NAME, QStringLiteral("other")));
    EXPECT_EQ(info.getShapeItem(0).name, QStringLiteral("fixed"));
    // Presses on the row's disabled buttons and lists only choose the row.
    for (int column : {VISIBLE, COLOR, WIDTH}) {
        messages.clear();
        click(0, column);
        EXPECT_EQ(messages, (QList<Message>{{MMSG_CURRENT, 0}})) << column;
        EXPECT_EQ(editing(0, column), nullptr) << column;
    }
    EXPECT_TRUE(info.getShapeItem(0).visible);

    messages.clear();
    // Unlocking through the window's call enables the row's editors again and posts nothing.
    info.setLockState(0, false);
    EXPECT_TRUE(drawn(0, COLOR)->editor()->isEnabled());
    // A click on the lock button is a user change: it posts MMSG_REPAINT for row 0 and unlocks the
    // record.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cellCentre(0, LOCK));
    EXPECT_EQ(messages, (QList<Message>{{MMSG_REPAINT, 0}}));
    EXPECT_FALSE(info.getShapeItem(0).lock);
}

TEST_F(MeasureInfoTest, ColumnStatesApplyOnlyWithOneFlagPerColumn)
{
    // A list of count true flags, which is one per column when count is 19.
    auto flags = [](int count) { return QVector<bool>(count, true).toList(); };
    QList<bool> states = flags(19);
    states[NAME] = false;
    info.setShapeItemStates(states);
    EXPECT_TRUE(table()->isColumnHidden(NAME));
    // 18 flags is one short of the 19 columns, so the call is ignored and NAME stays hidden.
    info.setShapeItemStates(flags(18));
    EXPECT_TRUE(table()->isColumnHidden(NAME)) << "18 flags change nothing";
    info.setShapeItemStates(flags(19));
    EXPECT_FALSE(table()->isColumnHidden(NAME));
}

TEST_F(MeasureInfoTest, ATextCellIsEditedInTheTextDialog)
{
    tagShapeItem text = item(0, QStringLiteral("T1"));
    text.type = SHAPE_TEXT;
    text.text = QStringLiteral("old");
    info.addShapeItem(text);
    // The answer sets "new" and accepts, as a user in the dialog would.
    TextEditDialog::setAnswerFunction([](TextEditDialog& dialog) {
        dialog.setTextString(QStringLiteral("new"));
        dialog.onAccept();
    });
    // The first click chooses row 0; the second, on the current row, opens the text dialog through
    // the TEXT cell.
    click(0, TEXT);
    click(0, TEXT);
    // The second click edits before it reports the choice.
    EXPECT_EQ(messages, (QList<Message>{{MMSG_CURRENT, 0}, {MMSG_REPAINT, 0}, {MMSG_CURRENT, 0}}));
    EXPECT_EQ(info.getShapeItem(0).text, QStringLiteral("new"));
}

TEST_F(MeasureInfoTest, KeysTypedIntoTheGridReachTheTable)
{
    addRows(3);
    // Sent through QTest to the table widget itself, unlike the key helper, so this covers the
    // path from the table's key events to the widget.
    QTest::keyPress(table(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(table(), Qt::Key_Control, Qt::NoModifier);
    QTest::keyClick(table(), Qt::Key_Escape);
    // 3 << 16 is Control+A over three rows, and -1 is Escape.
    EXPECT_EQ(messages, (QList<Message>{{MMSG_RANGE, 3 << 16}, {MMSG_RANGE, -1}}));
    EXPECT_EQ(g_iMulti, 0);
}

}  // namespace
