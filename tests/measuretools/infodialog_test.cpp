// The shape property dialog: which rows it shows, the lock, reading back with
// points kept inside the image, and OK without a change counting as Cancel.
#include "measure/lxshape.h"
#include "measure/shapecontext.h"
#include "measuretools/infobaseitem.h"
#include "measuretools/infodialog.h"
#include "measuretools/infotable.h"
#include "measuretools/labelitem.h"
#include "measuretools/lxmeasureitem.h"
#include "measuretools/penitems.h"
#include "tests/measuretools/resulttexts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A line from (10, 20) to (110, 20) as its record shows it.
tagShapeItem lineItem()
{
    // The measures carry distinct positive values, while diameter, angle and distance are -1; the
    // first test lists the rows such a line shows.
    tagShapeItem item;
    item.index = 2;
    item.type = SHAPE_LINE;
    item.name = QStringLiteral("L1");
    item.visible = true;
    item.lineWidth = 2;
    item.lineStyle = PENSTYLE_DASH;
    item.lineColor = QColor(QStringLiteral("blue"));
    item.label = {0x08, 0x08};
    item.start = {10, 20};
    item.end = {110, 20};
    item.length = 100;
    item.perimeter = 5;
    item.area = 6;
    item.width = 7;
    item.diameter = item.angle = item.distance = -1;
    return item;
}

// A context with a calibration: 1000 nanometres per pixel.
class NanometreContext : public LxShapeContext {
public:
    double resolution() const override { return 1e6; }
    eUnit unit() const override { return UNIT_NM; }
};

class InfoDialogTest : public ::testing::Test {
protected:
    // The shapes' static image size bounds typed points: x to 0..1920, y to 0..1080.
    InfoDialogTest()
    {
        LxShape::m_fW = 1920;
        LxShape::m_fH = 1080;
    }
    // The context is removed after each test, since the calibrated test installs one that lives on
    // its stack.
    ~InfoDialogTest() override { LxShapeContext::install(nullptr); }

    InfoTable* table() { return dialog.findChild<InfoTable*>(); }
    // Null when the cell holds no LxMeasureItem.
    LxMeasureItem* row(int r) { return qobject_cast<LxMeasureItem*>(table()->cellWidget(r, 0)); }
    // Null when no button has the given id's text.
    QPushButton* button(const char* id)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == IdTexts::of(id))
                return b;
        return nullptr;
    }
    // Types into one coordinate of a point row.
    void typeCoordinate(int r, bool x, const QString& text)
    {
        // A point row holds two coordinate items, x first and y second; the edit state is entered,
        // the text typed and editing finished, as a user's typing would.
        InfoBaseItem* coordinate = row(r)->findChildren<InfoBaseItem*>().at(x ? 0 : 1);
        coordinate->setEditState(true);
        coordinate->findChild<QLineEdit*>()->setText(text);
        coordinate->onEditingFinish();
    }
    int accept()
    {
        // OK reports Rejected when nothing changed, so the result shows whether a change was seen.
        button("ids_ok")->click();
        return dialog.result();
    }

    // Declared before dialog, so the texts exist when the dialog builds its labels and buttons.
    IdTexts texts = resultTexts();
    InfoDialog dialog{nullptr};
};

TEST_F(InfoDialogTest, OnlyTheValuesTheShapeHasAreShown)
{
    // All twelve rows exist before a shape is loaded; loading only hides and shows them.
    ASSERT_EQ(table()->rowCount(), 12);
    EXPECT_EQ(dialog.windowTitle(), IdTexts::of("ids_property"));
    dialog.setShapeItem(lineItem());
    QStringList shown;
    // Hidden rows are skipped and the rest are named by their header texts.
    for (int r = 0; r < table()->rowCount(); ++r)
        if (!table()->isRowHidden(r))
            shown << table()->verticalHeaderItem(r)->text();
    EXPECT_EQ(shown, (QStringList{IdTexts::of("ids_label"), IdTexts::of("ids_sheet7"), IdTexts::of("ids_sheet8"),
                                  IdTexts::of("ids_perimeter"), IdTexts::of("ids_sheet4"), IdTexts::of("ids_sheet5"),
                                  IdTexts::of("ids_width")}));
    // Row 3 holds the start point, so it can be typed.
    EXPECT_TRUE(row(3)->isEditable()) << "a point the shape has";
    EXPECT_FALSE(row(8)->isEditable()) << "measures are never typed";

    // The next load shows a row again when its value qualifies.
    tagShapeItem text = lineItem();
    // Text and a centre fill two rows the line alone left hidden, and they show again on this
    // load.
    text.text = QStringLiteral("note");
    text.center = {5, 5};
    dialog.setShapeItem(text);
    EXPECT_FALSE(table()->isRowHidden(1));
    EXPECT_FALSE(table()->isRowHidden(2));
    // The first line edit is the name field.
    EXPECT_EQ(dialog.findChild<QLineEdit*>()->text(), QStringLiteral("L1"));
}

TEST_F(InfoDialogTest, ALockedShapeCanOnlyBeUnlocked)
{
    tagShapeItem item = lineItem();
    item.lock = true;
    dialog.setShapeItem(item);
    QCheckBox* lock = nullptr;
    // Every widget but the lock must be disabled while the shape is locked, including any other
    // check box.
    QList<QWidget*> others{table(), dialog.findChild<QLineEdit*>(), dialog.findChild<PenWidthItem*>(),
                           dialog.findChild<PenColorItem*>(), dialog.findChild<PenStyleItem*>()};
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == IdTexts::of("ids_lock"))
            lock = box;
        else
            others << box;
    }
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isEnabled());
    for (QWidget* w : others)
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // Unchecking the lock enables them all again.
    lock->setChecked(false);
    for (QWidget* w : others)
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
}

TEST_F(InfoDialogTest, OkWithoutAChangeCountsAsCancel)
{
    dialog.setShapeItem(lineItem());
    EXPECT_EQ(accept(), QDialog::Rejected);
    // The returned record equals the loaded one, index included.
    EXPECT_EQ(dialog.shapeItem(), lineItem());
    EXPECT_EQ(dialog.shapeItem().index, 2);

    // "None" alone keeps the shown label, so it is no change either.
    dialog.findChild<LabelItem*>()->setCurrentIndex(0);
    EXPECT_EQ(accept(), QDialog::Rejected);
}

TEST_F(InfoDialogTest, TypedPointsAreKeptInsideTheImage)
{
    const struct {
        QString x;
        QString y;
        QPointF stored;
    } rows[] = {{"-3", "5000", {0, 1080}}, {"2500", "-1", {1920, 0}}, {"15", "25", {15, 25}}};
    for (const auto& r : rows) {
        dialog.setShapeItem(lineItem());
        // Row 3 is the start point; the end must come back untouched.
        typeCoordinate(3, true, r.x);
        typeCoordinate(3, false, r.y);
        ASSERT_EQ(accept(), QDialog::Accepted) << r.x.toStdString();
        EXPECT_EQ(dialog.shapeItem().start, r.stored) << r.x.toStdString() << "," << r.y.toStdString();
        EXPECT_EQ(dialog.shapeItem().end, lineItem().end);
    }
}

TEST_F(InfoDialogTest, CalibratedPointsAreKeptInsideTheImageInTheirOwnUnit)
{
    // 1920 pixels are 1 920 000 nanometres wide.
    NanometreContext nanometres;
    LxShapeContext::install(&nanometres);
    tagShapeItem item = lineItem();
    // In nanometres the start lies at 10 and 20 pixels.
    item.start = {10000, 20000};
    dialog.setShapeItem(item);
    typeCoordinate(3, true, QStringLiteral("1500000"));
    ASSERT_EQ(accept(), QDialog::Accepted);
    EXPECT_EQ(dialog.shapeItem().start, QPointF(1500000, 20000));
    dialog.setShapeItem(item);
    // 3 000 000 nanometres lies beyond 1 920 000, so x is clamped to the image edge in the same
    // unit, and y keeps its 20000.
    typeCoordinate(3, true, QStringLiteral("3000000"));
    ASSERT_EQ(accept(), QDialog::Accepted);
    EXPECT_EQ(dialog.shapeItem().start, QPointF(1920000, 20000));
}

TEST_F(InfoDialogTest, AColourOutsideTheNamesComesBackRedWithTheOtherChanges)
{
    tagShapeItem item = lineItem();
    // A colour with no name in the list cannot be shown, and comes back as red.
    item.lineColor = QColor(1, 2, 3);
    dialog.setShapeItem(item);
    // The name change makes OK count as a change.
    dialog.findChild<QLineEdit*>()->setText(QStringLiteral("edge"));
    ASSERT_EQ(accept(), QDialog::Accepted);
    tagShapeItem expected = item;
    expected.name = QStringLiteral("edge");
    expected.lineColor = QColor(QStringLiteral("red"));
    EXPECT_EQ(dialog.shapeItem(), expected);
    // The index survives reading back.
    EXPECT_EQ(dialog.shapeItem().index, 2);

    // Every basic and appearance field is read back.
    dialog.setShapeItem(lineItem());
    dialog.findChild<PenWidthItem*>()->setValue(5);
    dialog.findChild<PenStyleItem*>()->setCurrentIndex(PENSTYLE_DASHDOTDOT);
    // Only width, style and label are changed; the colour stays blue.
    dialog.findChild<LabelItem*>()->setCurrentIndex(1);
    ASSERT_EQ(accept(), QDialog::Accepted);
    EXPECT_EQ(dialog.shapeItem().lineWidth, 5);
    EXPECT_EQ(dialog.shapeItem().lineStyle, PENSTYLE_DASHDOTDOT);
    EXPECT_EQ(dialog.shapeItem().lineColor, QColor(QStringLiteral("blue")));
    EXPECT_EQ(dialog.shapeItem().label.shown, 0x08);
}

}  // namespace
