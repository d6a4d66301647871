// The measurement pages of the options dialog hand back what they were given.
#include "base/maploader.h"
#include "measuretools/lxcalibmanagerpanel.h"
#include "measuretools/lxoptionpanel.h"
#include "measuretools/lxshapesetpanel.h"

#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// A full list of 19 replaces the page's states, a list of any other length is ignored, and
// getStates also follows a check made in the list widget itself.
TEST(OptionPages, ColumnStatesOnlyFromAFullList)
{
    MapLoader texts;  // column names are looked up
    LxOptionPanel page;
    // Nineteen entries, one per column; a new page starts with every column shown.
    const QList<bool> allShown = QVector<bool>(19, true).toList();
    EXPECT_EQ(page.getStates(), allShown);

    QList<bool> lastHidden = allShown;
    lastHidden.last() = false;
    // Both the last entry and an inner one change, so a list that is only partly copied would fail
    // the next check.
    lastHidden[4] = false;
    page.setStates(lastHidden);
    EXPECT_EQ(page.getStates(), lastHidden);

    // One entry short: every state must stay as the previous call left it.
    page.setStates(QVector<bool>(18, false).toList());
    EXPECT_EQ(page.getStates(), lastHidden) << "a list of another length changes nothing";

    // No setStates here, so getStates has to reflect a check made directly in the widget.
    page.findChild<QListWidget*>()->item(4)->setCheckState(Qt::Checked);
    EXPECT_TRUE(page.getStates().at(4));
}

TEST(OptionPages, ShapeAndCalibrationPagesHandBackTheirLists)
{
    MapLoader texts;  // the pages' labels are looked up
    LxShapeSetPanel shapes;
    QList<tagShapeProperty> props;
    for (int i = 0; i < 25; ++i)
        props.append({i, QString(), i % 4, i % 3, QColor(Qt::red)});
    shapes.setProps(props);
    ASSERT_EQ(shapes.m_props.size(), 25);
    EXPECT_EQ(shapes.m_props.at(7).lineWidth, 3);
    EXPECT_EQ(shapes.m_props.at(7).lineStyle, 1);

    LxCalibManagerPanel calibrations;
    // The order is kept, so index 1 holds the "20X" record.
    calibrations.setCalibrations({{"10X", 2.5e6, 2}, {"20X", 5e6, 3}});
    ASSERT_EQ(calibrations.m_calibrations.size(), 2);
    EXPECT_EQ(calibrations.m_calibrations.at(1).name, "20X");
    // An empty list clears the stored records; it is not ignored.
    calibrations.setCalibrations({});
    EXPECT_TRUE(calibrations.m_calibrations.isEmpty());
}

}  // namespace
