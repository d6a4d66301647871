// The shape page: the default pens load into the rows without writing back,
// a row's edit reaches only its own type's entry, and the defaults button
// gives every type its own colour.
#include "measuretools/lxmeasureitem.h"
#include "measuretools/lxshapesetpanel.h"
#include "tests/base/idtexts.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The fixture builds one shape page and reaches each shape type's row through the page's tree.
class ShapePageTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so texts exists before page looks up its labels.
    ShapePageTest()
        : texts({"IDD_PROP.set", "ids_default", "ids_linewidth", "ids_linecolor", "ids_linestyle", "ids_circle"})
    {
        // The tree is looked up only after page has been built, and findChild returns the first
        // tree among the page's children.
        tree = page.findChild<QTreeWidget*>();
    }
    // Each type's top-level item has one child, and that child's column-0 widget is the row; a
    // widget of another class gives null.
    PropTreeItem* row(int type) const
    {
        return qobject_cast<PropTreeItem*>(tree->itemWidget(tree->topLevelItem(type)->child(0), 0));
    }
    // The row's width, colour and style editors.
    LxMeasureItem* editor(int type, int which) const { return row(type)->findChildren<LxMeasureItem*>().at(which); }
    // Entry i gets width i % 9, style i % 5 and the colour names[i % 7]. For example, i = 14 gives
    // width 5, style 4 and "brown".
    static QList<tagShapeProperty> pens(int count)
    {
        const char* names[] = {"brown", "gold", "indigo", "lime", "white", "darkblue", "gray"};
        QList<tagShapeProperty> list;
        for (int i = 0; i < count; ++i) {
            tagShapeProperty pen;
            pen.type = i;
            pen.lineWidth = i % 9;
            pen.lineStyle = i % 5;
            pen.lineColor = QColor(names[i % 7]);
            list.append(pen);
        }
        return list;
    }

    IdTexts texts;
    LxShapeSetPanel page;
    QTreeWidget* tree = nullptr;
};

TEST_F(ShapePageTest, OneExpandedRowPerShapeTypeStartingRedAndSolid)
{
    // One top-level item per shape type, 25 in all; item 14 carries the circle text.
    ASSERT_EQ(tree->topLevelItemCount(), 25);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->topLevelItem(14)->text(0), IdTexts::of("ids_circle"));
    for (int type = 0; type < 25; ++type) {
        EXPECT_TRUE(tree->topLevelItem(type)->isExpanded());
        ASSERT_NE(row(type), nullptr);
        // Before any setProps, every row shows width 0, red and style 0.
        EXPECT_EQ(row(type)->getWidth(), 0);
        EXPECT_EQ(row(type)->getColor(), QColor("red"));
        EXPECT_EQ(row(type)->getStyle(), 0);
    }
}

TEST_F(ShapePageTest, LoadedPensShowAndReadBackUnchanged)
{
    const QList<tagShapeProperty> loaded = pens(25);
    // Reading both the rows and m_props back unchanged shows that filling the editors does not
    // write altered values into the entries.
    page.setProps(loaded);
    ASSERT_EQ(page.m_props.size(), 25);
    for (int type = 0; type < 25; ++type) {
        EXPECT_EQ(row(type)->getWidth(), loaded[type].lineWidth) << type;
        EXPECT_EQ(row(type)->getStyle(), loaded[type].lineStyle) << type;
        EXPECT_EQ(row(type)->getColor(), loaded[type].lineColor) << type;
        EXPECT_EQ(page.m_props[type].lineWidth, loaded[type].lineWidth);
        EXPECT_EQ(page.m_props[type].lineStyle, loaded[type].lineStyle);
        EXPECT_EQ(page.m_props[type].lineColor, loaded[type].lineColor);
    }

    // A colour outside the named ones shows as red; the entry keeps it until
    // the row is edited.
    QList<tagShapeProperty> odd = loaded;
    // An unnamed colour: the row shows red, yet m_props keeps (1, 2, 3), so loading never copies
    // the shown colour back.
    odd[3].lineColor = QColor(1, 2, 3);
    page.setProps(odd);
    EXPECT_EQ(row(3)->getColor(), QColor("red"));
    EXPECT_EQ(page.m_props[3].lineColor, QColor(1, 2, 3));
}

TEST_F(ShapePageTest, ARowEditChangesOnlyItsOwnEntry)
{
    page.setProps(pens(25));
    const QList<tagShapeProperty> before = page.m_props;
    auto* colours = qobject_cast<QComboBox*>(editor(14, 1)->editor());
    ASSERT_NE(colours, nullptr);
    colours->setCurrentIndex(13);  // lime
    qobject_cast<QSpinBox*>(editor(14, 0)->editor())->setValue(7);
    qobject_cast<QComboBox*>(editor(14, 2)->editor())->setCurrentIndex(3);
    // Only type 14's entry may differ from the snapshot taken before the edits.
    for (int type = 0; type < 25; ++type) {
        const tagShapeProperty& pen = page.m_props[type];
        if (type == 14) {
            EXPECT_EQ(pen.lineColor, QColor("lime"));
            EXPECT_EQ(pen.lineWidth, 7);
            EXPECT_EQ(pen.lineStyle, 3);
        } else {
            EXPECT_EQ(pen.lineColor, before[type].lineColor) << type;
            EXPECT_EQ(pen.lineWidth, before[type].lineWidth) << type;
            EXPECT_EQ(pen.lineStyle, before[type].lineStyle) << type;
        }
    }

    // Types without an entry keep their rows and change nothing.
    page.setProps(pens(3));
    // With no entry for type 10, its row keeps what the earlier 25-entry load showed, here 10 % 9
    // = 1.
    EXPECT_EQ(row(10)->getWidth(), before[10].lineWidth);
    qobject_cast<QSpinBox*>(editor(10, 0)->editor())->setValue(1);
    // An edit in a row that has no entry must not add an entry to the list.
    EXPECT_EQ(page.m_props.size(), 3);
}

TEST_F(ShapePageTest, DefaultsGiveEveryTypeItsColourWidthZeroAndSolid)
{
    // The expected default colour for each type, indexed by type.
    const char* colours[25] = {"blue",      "darkred",   "darkgreen", "pink",        "deeppink",
                               "red",       "brown",     "green",     "yellow",      "gold",
                               "orangered", "lightblue", "orangered", "lightblue",   "green",
                               "lime",      "forestgreen", "black",   "purple",      "darkblue",
                               "mediumblue", "purple",   "red",       "red",         "red"};
    // Only four entries are loaded, yet the defaults button must still produce all 25.
    page.setProps(pens(4));
    page.onDefBtnClicked();
    ASSERT_EQ(page.m_props.size(), 25);
    for (int type = 0; type < 25; ++type) {
        const tagShapeProperty& pen = page.m_props[type];
        EXPECT_EQ(pen.lineColor, QColor(colours[type])) << type;
        // Every default has width 0 and style 0, whatever was loaded before.
        EXPECT_EQ(pen.lineWidth, 0);
        EXPECT_EQ(pen.lineStyle, 0);
        EXPECT_EQ(row(type)->getColor(), QColor(colours[type])) << type;
        EXPECT_EQ(row(type)->getWidth(), 0);
        EXPECT_EQ(row(type)->getStyle(), 0);
    }
}

}  // namespace
