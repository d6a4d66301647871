// The property editors: what a string, number and point cell shows, in-place
// edits and their refusals, the label choice, the colour matching, the
// buttons, and the container's kinds, lock and typed access.
#include "measuretools/buttonitems.h"
#include "measuretools/infobaseitem.h"
#include "measuretools/infopointitem.h"
#include "measuretools/labelitem.h"
#include "measuretools/lxmeasureitem.h"
#include "measuretools/penitems.h"
#include "measure/texteditdialog.h"
#include "tests/measuretools/resulttexts.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Each test builds editors with no parent and works them directly; the destructor clears the text
// dialog's answer so a later test finds none set.
class MeasureItemsTest : public ::testing::Test {
protected:
    ~MeasureItemsTest() override { TextEditDialog::setAnswerFunction(nullptr); }

    // The first line edit under the item; a number or string item has one, hidden until an edit
    // opens it.
    static QLineEdit* lineEdit(QWidget& item) { return item.findChild<QLineEdit*>(); }
    // Types into an editable cell and finishes the edit as Return does.
    static void type(InfoBaseItem& item, const QString& text)
    {
        // Opens the line edit, which does nothing while the item is locked or not editable.
        item.setEditState(true);
        lineEdit(item)->setText(text);
        // Ends the edit as Return would: the text is taken, and the edit is hidden and made
        // read-only.
        item.onEditingFinish();
    }

    IdTexts texts = resultTexts();
};

TEST_F(MeasureItemsTest, CellsShowTwoDecimalsAndDashesForMissingValues)
{
    // Numbers show two decimals; negatives such as -0.5 and -1 show "--", while 0 shows "0.00".
    const struct {
        double value;
        const char* shown;
    } numbers[] = {{-0.5, "--"}, {3.14159, "3.14"}, {0, "0.00"}, {1234.5, "1234.50"}, {-1, "--"}};
    InfoBaseItem number(ITEM_NUMBER, nullptr);
    for (const auto& row : numbers) {
        number.setNumber(row.value);
        EXPECT_EQ(number.text(), QString::fromLatin1(row.shown)) << row.value;
    }

    // A null string shows "--" unless the cell is editable, where it shows empty; an empty but not
    // null string always shows empty here.
    const struct {
        QString text;
        bool editable;
        const char* shown;
    } strings[] = {{QString(), false, "--"}, {QString(), true, ""}, {QStringLiteral(""), false, ""},
                   {QStringLiteral("R1"), false, "R1"}};
    for (const auto& row : strings) {
        InfoBaseItem string(ITEM_STRING, nullptr);
        string.setEditable(row.editable);
        string.setString(row.text);
        EXPECT_EQ(string.text(), QString::fromLatin1(row.shown)) << row.text.isNull() << row.editable;
    }
}

TEST_F(MeasureItemsTest, TypedNumbersConvertAfterFoldingOrKeepTheirValue)
{
    // A typed number is folded first, so full-width digits read as 12.5. Text that does not
    // convert, or that converts to nan or inf, leaves 7 but still reports a change. Only text
    // equal to the shown "7.00" reports none.
    const struct {
        QString typed;
        double value;
        bool signalled;
    } rows[] = {
        {QStringLiteral("12.5"), 12.5, true},
        {QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x8E\xEF\xBC\x95"), 12.5, true},  // full-width 12.5
        {QStringLiteral("1 2"), 7, true},   // does not convert: value kept, change still reported
        {QStringLiteral("nan"), 7, true},   // converts, but is no coordinate
        {QStringLiteral("inf"), 7, true},
        {QStringLiteral("7.00"), 7, false}, // the shown text again: no change
    };
    for (const auto& row : rows) {
        InfoBaseItem item(ITEM_NUMBER, nullptr);
        item.setEditable(true);
        item.setNumber(7);
        QSignalSpy changed(&item, &InfoBaseItem::contentDidChange);
        type(item, row.typed);
        EXPECT_DOUBLE_EQ(item.number(), row.value) << row.typed.toStdString();
        EXPECT_EQ(changed.count(), row.signalled ? 1 : 0) << row.typed.toStdString();
        EXPECT_TRUE(lineEdit(item)->isHidden());
        EXPECT_TRUE(lineEdit(item)->isReadOnly());
        // The focus loss that follows Return finishes nothing more.
        item.onEditingFinish();
        EXPECT_EQ(changed.count(), row.signalled ? 1 : 0) << row.typed.toStdString();
    }
}

TEST_F(MeasureItemsTest, EditsAreRefusedWhileLockedOrNotEditable)
{
    // Only an editable, unlocked cell opens its line edit, with its text put in and selected;
    // otherwise the edit stays hidden and empty.
    const struct {
        bool editable;
        bool locked;
        bool opens;
    } rows[] = {{false, false, false}, {true, true, false}, {false, true, false}, {true, false, true}};
    for (const auto& row : rows) {
        InfoBaseItem item(ITEM_STRING, nullptr);
        item.setEditable(row.editable);
        item.setLocked(row.locked);
        item.setString(QStringLiteral("R1"));
        item.setEditState(true);
        EXPECT_EQ(!lineEdit(item)->isHidden(), row.opens) << row.editable << row.locked;
        EXPECT_EQ(lineEdit(item)->text(), row.opens ? QStringLiteral("R1") : QString());
        EXPECT_EQ(lineEdit(item)->selectedText(), row.opens ? QStringLiteral("R1") : QString());
    }

    InfoBaseItem text(ITEM_TEXT, nullptr);
    text.setString(QStringLiteral("note"));
    text.setLocked(true);
    text.setEditable(true);
    bool asked = false;
    // The answer records whether the text dialog was shown at all.
    TextEditDialog::setAnswerFunction([&](TextEditDialog&) { asked = true; });
    text.setEditState(true);
    EXPECT_FALSE(asked) << "a locked text opens no dialog";
}

TEST_F(MeasureItemsTest, ATextIsEditedInTheTextDialog)
{
    InfoBaseItem text(ITEM_TEXT, nullptr);
    text.setEditable(true);
    text.setString(QStringLiteral("note"));
    QSignalSpy changed(&text, &InfoBaseItem::contentDidChange);
    QString offered;
    // Accepting the unchanged text reports nothing, rejecting keeps the old text, and accepting a
    // new text stores it and reports once.
    const struct {
        const char* typed;
        bool ok;
        const char* result;
        int reports;
    } rows[] = {{"note", true, "note", 0}, {"new note", false, "note", 0}, {"new note", true, "new note", 1}};
    for (const auto& row : rows) {
        TextEditDialog::setAnswerFunction([&](TextEditDialog& dialog) {
            offered = dialog.getTextString();
            dialog.setTextString(QString::fromLatin1(row.typed));
            row.ok ? dialog.onAccept() : dialog.reject();
        });
        changed.clear();
        text.setEditState(true);
        EXPECT_EQ(text.string(), QString::fromLatin1(row.result)) << row.typed << row.ok;
        EXPECT_EQ(changed.count(), row.reports) << row.typed << row.ok;
    }
    // Each dialog is offered the stored text; the third opens on "note" because the second was
    // rejected.
    EXPECT_EQ(offered, QStringLiteral("note"));
}

TEST_F(MeasureItemsTest, APointShowsItsCoordinatesOrASingleDash)
{
    InfoPointItem item(nullptr);
    // The texts of the visible direct QLabel children, in the order findChildren returns them.
    auto shownTexts = [&] {
        QStringList shown;
        for (QLabel* label : item.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (!label->isHidden())
                shown << label->text();
        return shown;
    };
    // A null point shows a single "--".
    EXPECT_EQ(shownTexts(), QStringList{"--"});
    item.setPoint({12.5, 0});
    // A point shows both coordinates with two decimals, then the bracket and comma labels.
    EXPECT_EQ(shownTexts(), (QStringList{"12.50", "0.00", "(", ",", ")"}));
    item.setPoint({-0.0, 0.0});
    EXPECT_EQ(shownTexts(), QStringList{"--"}) << "negative zero is no point either";
}

TEST_F(MeasureItemsTest, EditingACoordinateGivesANewPointButNeverTheOrigin)
{
    InfoPointItem item(nullptr);
    item.setEditable(true);
    item.setPoint({3, 0});
    QSignalSpy changed(&item, &InfoPointItem::pointChannged);
    auto coordinates = item.findChildren<InfoBaseItem*>();
    ASSERT_EQ(coordinates.size(), 2);
    // Typing 0 for x turns (3, 0) into the origin, which the item drops.
    type(*coordinates.at(0), QStringLiteral("0"));
    EXPECT_EQ(item.point(), QPointF(3, 0)) << "(0, 0) is dropped";
    EXPECT_EQ(coordinates.at(0)->text(), QStringLiteral("3.00")) << "and the cell shows the point again";
    EXPECT_EQ(changed.count(), 0);
    // A y of 7 gives (3, 7), a real change, which is reported once.
    type(*coordinates.at(1), QStringLiteral("7"));
    EXPECT_EQ(item.point(), QPointF(3, 7));
    EXPECT_EQ(changed.count(), 1);

    // Once locked, beginEdit opens neither coordinate.
    item.setLocked(true);
    item.beginEdit(true);
    EXPECT_TRUE(lineEdit(*coordinates.at(0))->isHidden());
}

TEST_F(MeasureItemsTest, BeginningAnEditInAPointCellPicksTheHalfUnderThePress)
{
    LxMeasureItem cell(ITEM_POINT, nullptr);
    cell.setEditable(true);
    cell.setContent(QPointF(4, 5));
    // 140 pixels wide, so x = 70 divides the two halves.
    cell.resize(140, 30);
    cell.show();
    auto coordinates = cell.findChildren<InfoBaseItem*>();
    ASSERT_EQ(coordinates.size(), 2);
    // x = 30 is in the left half, so the x coordinate's edit opens.
    cell.beginEdit(QPoint(30, 10));
    EXPECT_FALSE(lineEdit(*coordinates.at(0))->isHidden());
    EXPECT_TRUE(lineEdit(*coordinates.at(1))->isHidden());
    // Ends the first edit before the second one begins.
    coordinates.at(0)->onEditingFinish();
    // x = 80 is right of 70, so the y coordinate's edit opens.
    cell.beginEdit(QPoint(80, 10));
    EXPECT_TRUE(lineEdit(*coordinates.at(0))->isHidden());
    EXPECT_FALSE(lineEdit(*coordinates.at(1))->isHidden());
}

TEST_F(MeasureItemsTest, TheLabelChoiceListsTheSupportedLabelsInFixedOrder)
{
    LabelItem label(nullptr);
    QSignalSpy changed(&label, &LabelItem::labelStatesDidChange);
    // The entry texts in list order.
    auto entries = [&] {
        QStringList list;
        for (int i = 0; i < label.count(); ++i)
            list << label.itemText(i);
        return list;
    };
    // With no supported bits, only "None" is listed.
    EXPECT_EQ(entries(), QStringList{"None"});
    // Supported bits 0x103 give None, All support and one entry per supported label in a fixed
    // order; the entry at index 2 covers 0x100 and joins two texts with " & ".
    label.setShapeLabel({0x103, 0});
    EXPECT_EQ(entries(), (QStringList{"None", "All support", IdTexts::of("ids_sheet5") + " & " + IdTexts::of("ids_width"),
                                      IdTexts::of("ids_sheet4"), IdTexts::of("ids_perimeter")}));
    EXPECT_EQ(label.shown(), 0) << "the shown bits stay";
    EXPECT_EQ(changed.count(), 0) << "rebuilding is no choice";

    // Each row sets the shown bits, then reads the current entry and shown() back. All support
    // reads back the whole supported set 0x103. Shown 0x03, two bits but not all, picks entry 3,
    // that of 0x02, and reads back 0x02 alone. A shown bit outside the supported set leaves no
    // entry current but is still returned.
    const struct {
        int shown;
        int index;
        int readBack;
    } rows[] = {{0x02, 3, 0x02}, {0x103, 1, 0x103}, {0x01, 4, 0x01}, {0x03, 3, 0x02}, {0x100, 2, 0x100}, {0, 0, 0},
                {0x40, -1, 0x40}};  // no supported bit shown: no entry is current
    for (const auto& row : rows) {
        label.setShowLabel({0, row.shown});
        EXPECT_EQ(label.currentIndex(), row.index) << row.shown;
        EXPECT_EQ(label.shown(), row.readBack) << row.shown;
    }

    // Choosing an entry sets the shown bits from it: entry 4 gives 0x01, and entry 1 gives all of
    // 0x103.
    label.setCurrentIndex(4);
    EXPECT_EQ(label.shown(), 0x01);
    label.setCurrentIndex(1);
    EXPECT_EQ(label.shown(), 0x103);

    // Rebuilding for other supported bits lists their entries and leaves shown() at 0x103 as
    // before.
    label.setShapeLabel({0x88, 0});
    EXPECT_EQ(entries(), (QStringList{"None", "All support", IdTexts::of("ids_sheet3"), IdTexts::of("ids_sheet5")}));
    EXPECT_EQ(label.shown(), 0x103);
    // setShapeLabel with no supported bits keeps the previous list.
    label.setShapeLabel({0, 0});
    EXPECT_EQ(label.count(), 4) << "no supported bits change nothing";
}

// The result table makes the label column as wide as the cell's minimum.
TEST_F(MeasureItemsTest, TheLabelCellFitsItsWidestEntry)
{
    LxMeasureItem item(ITEM_LABEL, nullptr);
    auto* label = item.findChild<LabelItem*>();
    ASSERT_NE(label, nullptr);
    // With 0x1ff, bits 0 through 8 supported, the list holds the entries of all those bits, and
    // the widest of them has to fit in the cell.
    label->setShapeLabel({0x1ff, 0});
    EXPECT_LE(label->sizeHint().width(), item.minimumWidth()) << "every entry of a shape with all labels";
    EXPECT_GT(item.minimumWidth(), label->fontMetrics().horizontalAdvance(QStringLiteral("All support")));
}

TEST_F(MeasureItemsTest, ColoursMatchByTheirRgbOrReadAsRed)
{
    // Starts on red, in a list of 21 colours.
    PenColorItem colors(QColor(Qt::red), nullptr);
    ASSERT_EQ(colors.count(), 21);
    // Colours match by RGB alone: dark blue with alpha 10 still finds entry 14. An RGB found in no
    // entry, such as (1, 2, 3), falls to entry 0, red.
    const struct {
        QColor color;
        int index;
        const char* name;
    } rows[] = {{QColor(0, 0, 139), 14, "darkblue"},      {QColor(1, 2, 3), 0, "red"},
                {QColor(0, 128, 0), 12, "green"},         {QColor(0, 255, 0), 13, "lime"},
                {QColor(0, 0, 139, 10), 14, "darkblue"},  {QColor(255, 255, 255), 20, "white"}};
    for (const auto& row : rows) {
        colors.setPenColor(row.color);
        EXPECT_EQ(colors.currentIndex(), row.index) << row.name;
        EXPECT_EQ(colors.penColor(), QColor(QString::fromLatin1(row.name))) << row.name;
    }
}

TEST_F(MeasureItemsTest, AClickFlipsAButtonButSettingItReportsNothing)
{
    VisibleItem visible(true, nullptr);
    LockItem lock(false, nullptr);
    EXPECT_FALSE(visible.icon().isNull());
    EXPECT_FALSE(lock.icon().isNull());
    // cacheKey tells whether the icon was replaced.
    const qint64 shown = visible.icon().cacheKey();
    QSignalSpy changed(&visible, &CButtonItem::buttonStateDidChange);
    // Setting the state changes the icon and reports nothing.
    visible.setSelected(false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_NE(visible.icon().cacheKey(), shown);
    // A click flips false to true and reports once.
    visible.click();
    EXPECT_TRUE(visible.selected());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MeasureItemsTest, TheContainerMakesTheEditorOfItsKindAndForwardsItsChanges)
{
    // Minimum widths by kind: 60 for buttons, 90 for lists and the spin box, 100 for string and
    // number, and 140 for a point; the label cell may be wider.
    const struct {
        eItemType type;
        int minimumWidth;
        std::function<void(LxMeasureItem&)> userChange;
    } rows[] = {
        {ITEM_VISIBLE, 60, [](LxMeasureItem& c) { static_cast<CButtonItem*>(c.editor())->click(); }},
        {ITEM_LOCK, 60, [](LxMeasureItem& c) { static_cast<CButtonItem*>(c.editor())->click(); }},
        {ITEM_LABEL, 90, [](LxMeasureItem& c) { static_cast<LabelItem*>(c.editor())->setCurrentIndex(1); }},
        {ITEM_LINEWIDTH, 90, [](LxMeasureItem& c) { static_cast<PenWidthItem*>(c.editor())->setValue(3); }},
        {ITEM_LINECOLOR, 90, [](LxMeasureItem& c) { static_cast<PenColorItem*>(c.editor())->setCurrentIndex(5); }},
        {ITEM_LINESTYLE, 90, [](LxMeasureItem& c) { static_cast<PenStyleItem*>(c.editor())->setCurrentIndex(2); }},
        {ITEM_STRING, 100, [](LxMeasureItem& c) { type(*static_cast<InfoBaseItem*>(c.editor()), "x"); }},
        {ITEM_NUMBER, 100, [](LxMeasureItem& c) { type(*static_cast<InfoBaseItem*>(c.editor()), "2"); }},
        {ITEM_POINT, 140, [](LxMeasureItem& c) {
             // The y coordinate, so (1, 1) becomes (1, 2).
             type(*c.editor()->findChildren<InfoBaseItem*>().at(1), "2");
         }},
    };
    for (const auto& row : rows) {
        LxMeasureItem cell(row.type, nullptr);
        if (row.type == ITEM_LABEL)  // wider where its texts need it
            EXPECT_GE(cell.minimumWidth(), row.minimumWidth);
        else
            EXPECT_EQ(cell.minimumWidth(), row.minimumWidth) << row.type;
        // Editable, with labels 0x3 supported so the label list has an entry at index 1, and with
        // the non-null point (1, 1) so the point cell opens an edit.
        cell.setEditable(true);
        cell.setLabelContent({0x3, 0});
        cell.setContent(QPointF(1, 1));
        // Every user change, whatever the kind, reaches contentChanged exactly once.
        QSignalSpy changed(&cell, &LxMeasureItem::contentChanged);
        row.userChange(cell);
        EXPECT_EQ(changed.count(), 1) << row.type;
    }
}

TEST_F(MeasureItemsTest, SettersAndGettersOfAnotherKindLeaveEverythingAlone)
{
    LxMeasureItem number(ITEM_NUMBER, nullptr);
    // None of these values is of the number kind, so the number stays at -1.
    number.setContent(QStringLiteral("text"));
    number.setContent(true);
    number.setContent(4);
    number.setContent(QPointF(3, 4));
    double value = 9;
    number.getContent(&value);
    EXPECT_EQ(value, -1) << "only its own kind reached it";

    QString text = QStringLiteral("kept");
    QPointF point(-1, -1);
    bool flag = true;
    int width = 7;
    QColor color(Qt::cyan);
    ePenStyle style = PENSTYLE_DOT;
    tagShapeLabel label{5, 6};
    // Getters of another kind leave their outputs untouched.
    number.getContent(&text);
    number.getContent(&point);
    number.getContent(&flag);
    number.getContent(&width);
    number.getContent(&color);
    number.getContent(&style);
    number.getContent(&label);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(point, QPointF(-1, -1));
    EXPECT_TRUE(flag);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(color, QColor(Qt::cyan));
    EXPECT_EQ(style, PENSTYLE_DOT);
    EXPECT_EQ(label.shown, 6);

    LxMeasureItem labelCell(ITEM_LABEL, nullptr);
    labelCell.setLabelContent({0x0A, 0});
    // Sets the shown bits 0x02; getContent then writes only shown, which leaves the supported 5
    // from earlier.
    labelCell.setContent(tagShapeLabel{0, 0x02});
    labelCell.getContent(&label);
    EXPECT_EQ(label.supported, 5) << "only the shown bits are read";
    EXPECT_EQ(label.shown, 0x02);
}

TEST_F(MeasureItemsTest, TheLockDisablesEveryEditorButTheLockButton)
{
    // Walks the kinds from ITEM_VISIBLE to ITEM_LINESTYLE by their enum values.
    for (int kind = ITEM_VISIBLE; kind <= ITEM_LINESTYLE; ++kind) {
        LxMeasureItem cell(static_cast<eItemType>(kind), nullptr);
        cell.setEditable(true);
        // Locked, only the lock button stays enabled, so a locked row can still be unlocked.
        cell.setLock(true);
        EXPECT_EQ(cell.editor()->isEnabled(), kind == ITEM_LOCK) << kind;
        cell.setLock(false);
        EXPECT_TRUE(cell.editor()->isEnabled()) << kind;
        // Not editable disables every editor, the lock button included.
        cell.setEditable(false);
        EXPECT_FALSE(cell.editor()->isEnabled()) << kind;
    }
    LxMeasureItem name(ITEM_STRING, nullptr);
    name.setEditable(true);
    name.setLock(true);
    // A locked name cell opens no line edit on beginEdit.
    name.beginEdit(QPoint());
    EXPECT_TRUE(lineEdit(name)->isHidden());
}

}  // namespace
