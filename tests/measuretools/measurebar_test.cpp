// The measurement tool bar: index clamping, the rebuilt magnification list,
// drop-down alternatives, the layer/burn switch and what enabling touches;
// the drop-down style's colours and entry size.
#include "base/maploader.h"
#include "measuretools/iconproxystyle.h"
#include "measuretools/lxmeasurebar.h"

#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

// Lets QSignalSpy store eActType arguments and value<eActType>() read them back; the fixture also
// registers the type at run time.
Q_DECLARE_METATYPE(eActType)

namespace {

// Builds count calibrations: 10X at 1000, 20X at 2000 and so on, all with unit 3.
QList<Calibration> calibrations(int count)
{
    QList<Calibration> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("%1X").arg(10 * (i + 1)), 1000.0 * (i + 1), 3});
    return list;
}

class MeasureBarTest : public ::testing::Test {
protected:
    MeasureBarTest() { qRegisterMetaType<eActType>(); }

    // Every tool is taken to be an LxAction, and indices follow the order checked in the first
    // test.
    LxAction* tool(int order) const { return static_cast<LxAction*>(bar.toolActions().at(order)); }
    // Searches the tool's drop-down menu for the given type and gives null when it has none; only
    // for tools that have a menu.
    QAction* alternative(int order, eActType type) const
    {
        for (QAction* action : tool(order)->menu()->actions())
            if (static_cast<LxAction*>(action)->type() == type)
                return action;
        return nullptr;
    }

    // Also serves as the language map the unit test installs around a second bar.
    MapLoader texts;
    LxMeasureBar bar;
};

TEST_F(MeasureBarTest, StartsDisabledWithSelectLayerModePixelAndNA)
{
    EXPECT_FALSE(bar.isEnabled());
    EXPECT_TRUE(tool(0)->isChecked());
    EXPECT_EQ(tool(0)->type(), ACT_SELECT);
    EXPECT_TRUE(bar.withLayer());
    EXPECT_FALSE(bar.exportAction()->isEnabled());
    EXPECT_FALSE(bar.deleteAllAction()->isEnabled());
    // Seven unit entries, the first one current.
    EXPECT_EQ(bar.unitBox()->count(), 7);
    EXPECT_EQ(bar.unitBox()->currentIndex(), 0);
    // Before any calibration the magnification list holds only NA.
    EXPECT_EQ(bar.magnifyBox()->count(), 1);
    EXPECT_EQ(bar.magnifyBox()->currentText(), QStringLiteral("NA"));
    // Sixteen tools in bar order; the other tests use these positions, e.g. 4 for the line and 14
    // for the polygon.
    const QList<eActType> order = {ACT_SELECT, ACT_POINT,  ACT_ARROW,   ACT_ANGLE,      ACT_LINE,    ACT_PARALLEL,
                                   ACT_VERTICAL, ACT_ARC,  ACT_CURVE,   ACT_RECT,       ACT_ELLIPSE, ACT_CIRCLE,
                                   ACT_TWOCIRCLES, ACT_ANNULUS, ACT_POLYGON, ACT_TEXT};
    ASSERT_EQ(bar.toolActions().size(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(tool(i)->type(), order.at(i)) << "tool " << i;
}

TEST_F(MeasureBarTest, IndicesAreClampedIntoTheLists)
{
    bar.addCalibrations(calibrations(3));
    struct Case {
        int asked, magnify, unit;
    } cases[] = {{-3, 0, 0}, {99, 3, 6}, {2, 2, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
        bar.setMagnifyIndex(c.asked);
        bar.setUnitIndex(c.asked);
        EXPECT_EQ(bar.magnifyBox()->currentIndex(), c.magnify) << c.asked;
        EXPECT_EQ(bar.unitBox()->currentIndex(), c.unit) << c.asked;
    }
}

TEST_F(MeasureBarTest, RebuiltMagnificationsKeepTheChosenEntryWhileItExists)
{
    struct Case {
        int before, chosen, calibrations, after;
    } cases[] = {{2, 2, 1, 1}, {2, 2, 3, 2}, {2, 2, 0, 0}, {0, 0, 2, 0}};
    for (const Case& c : cases) {
        bar.addCalibrations(calibrations(c.before));
        bar.setMagnifyIndex(c.chosen);
        // The spy starts after the choice, so it records only the rebuild's signals.
        QSignalSpy changed(&bar, &LxMeasureBar::curMagnifyChanged);
        bar.addCalibrations(calibrations(c.calibrations));
        EXPECT_EQ(bar.magnifyBox()->count(), c.calibrations + 1);
        EXPECT_EQ(bar.magnifyBox()->itemText(0), QStringLiteral("NA"));
        EXPECT_EQ(bar.magnifyBox()->currentIndex(), c.after) << c.before << " -> " << c.calibrations;
        EXPECT_FALSE(changed.isEmpty()) << "every rebuild passes through NA";
        // The last signal carries the final index, so listeners end on the kept entry.
        EXPECT_EQ(changed.last().at(0).toInt(), c.after);
    }
    bar.addCalibrations(calibrations(2));
    EXPECT_EQ(bar.magnifyBox()->itemText(2), QStringLiteral("20X"));
}

TEST_F(MeasureBarTest, AnAlternativeIsReportedAndRememberedWithoutChangingTheIcon)
{
    QSignalSpy clicked(&bar, &LxMeasureBar::clicked);
    LxAction* line = tool(4);
    // The cache key tells whether the icon was replaced.
    const qint64 icon = line->icon().cacheKey();
    tool(0)->setChecked(true);

    // Picking the vertical-line alternative reports its type once, checks the line button,
    // unchecks Select and keeps the icon.
    alternative(4, ACT_VLINE)->trigger();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<eActType>(), ACT_VLINE);
    EXPECT_TRUE(line->isChecked());
    EXPECT_FALSE(tool(0)->isChecked());
    EXPECT_EQ(line->icon().cacheKey(), icon);

    tool(0)->trigger();
    // Triggering the line button itself now reports the remembered alternative.
    line->trigger();
    ASSERT_EQ(clicked.size(), 3);
    EXPECT_EQ(clicked.at(1).at(0).value<eActType>(), ACT_SELECT);
    EXPECT_EQ(clicked.at(2).at(0).value<eActType>(), ACT_VLINE) << "the button draws the alternative picked last";
}

TEST_F(MeasureBarTest, EveryToolReportsItsTypeAndEveryAlternativeExists)
{
    QSignalSpy clicked(&bar, &LxMeasureBar::clicked);
    // Pairs of tool position and alternative type; each must exist and report its own type when
    // triggered.
    const QList<QPair<int, eActType>> alternatives = {
        {3, ACT_ANGLE},     {3, ACT_ANGLE4PT},     {4, ACT_LINE},         {4, ACT_HLINE},      {4, ACT_VLINE},
        {5, ACT_PARALLEL},  {5, ACT_TWOPARALLELS}, {6, ACT_VERTICAL},     {6, ACT_VERTICAL4PT}, {11, ACT_CIRCLE},
        {11, ACT_CIRCLE2PT}, {11, ACT_CIRCLE3PT},  {12, ACT_TWOCIRCLES},  {12, ACT_TWOCIRCLES3PT}};
    for (const auto& a : alternatives) {
        QAction* action = alternative(a.first, a.second);
        ASSERT_NE(action, nullptr) << a.second;
        action->trigger();
        EXPECT_EQ(clicked.last().at(0).value<eActType>(), a.second);
    }
    // These tools have no drop-down and report their own type.
    for (int i : {0, 1, 2, 7, 8, 9, 10, 13, 14, 15}) {
        EXPECT_EQ(tool(i)->menu(), nullptr) << "tool " << i;
        tool(i)->trigger();
        EXPECT_EQ(clicked.last().at(0).value<eActType>(), tool(i)->type());
    }
}

TEST_F(MeasureBarTest, SelectModeChecksSelectSilently)
{
    QSignalSpy clicked(&bar, &LxMeasureBar::clicked);
    // The polygon tool is checked first so the switch back to Select shows.
    tool(14)->trigger();
    ASSERT_TRUE(tool(14)->isChecked());
    clicked.clear();
    // setSelectMode checks Select without a clicked signal.
    bar.setSelectMode();
    EXPECT_TRUE(tool(0)->isChecked());
    EXPECT_FALSE(tool(14)->isChecked());
    EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(MeasureBarTest, LayerModeIsShownSilentlyAndReportedOnlyWhenToggled)
{
    QSignalSpy toggled(&bar, &LxMeasureBar::saveWithLayer);
    // Setting the mode shows it in the tooltip without a signal.
    bar.setWithLayer(false);
    EXPECT_EQ(bar.layerAction()->toolTip(), QStringLiteral("Burn Mode"));
    EXPECT_FALSE(bar.withLayer());
    EXPECT_TRUE(toggled.isEmpty());

    // A trigger flips the mode and reports the new state, true for layer mode.
    bar.layerAction()->trigger();
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    EXPECT_EQ(bar.layerAction()->toolTip(), QStringLiteral("Layer Mode"));
    bar.layerAction()->trigger();
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
    EXPECT_EQ(bar.layerAction()->toolTip(), QStringLiteral("Burn Mode"));
}

TEST_F(MeasureBarTest, ToolsAndResultActionsAreEnabledSeparately)
{
    // setEnable drives export, layer and delete-all; enableBtn drives the tools, scale bar,
    // calibrate and both lists.
    bar.setEnable(true);
    bar.enableBtn(false);
    EXPECT_TRUE(bar.exportAction()->isEnabled());
    EXPECT_TRUE(bar.layerAction()->isEnabled());
    EXPECT_TRUE(bar.deleteAllAction()->isEnabled());
    for (QAction* tool : bar.toolActions())
        EXPECT_FALSE(tool->isEnabled());
    EXPECT_FALSE(bar.scaleBarAction()->isEnabled());
    EXPECT_FALSE(bar.calibrateAction()->isEnabled());
    EXPECT_FALSE(bar.unitBox()->isEnabled());
    EXPECT_FALSE(bar.magnifyBox()->isEnabled());

    // Each switch leaves the other group as it was.
    bar.enableBtn(true);
    bar.setEnable(false);
    EXPECT_FALSE(bar.exportAction()->isEnabled());
    EXPECT_FALSE(bar.layerAction()->isEnabled());
    EXPECT_TRUE(bar.calibrateAction()->isEnabled());
    EXPECT_TRUE(bar.toolActions().last()->isEnabled());
}

TEST_F(MeasureBarTest, UnitEntriesCarryTheirAbbreviations)
{
    texts.insert("ids_pixel", "P", false);
    texts.insert("ids_um", "U", false);
    texts.insert("ids_abbrum", "u", false);
    texts.insert("ids_in", "I", false);
    // The bar reads its texts while being built, so the map is swapped in for construction only
    // and the previous one restored.
    MapLoader* previous = g_ml;
    g_ml = &texts;
    LxMeasureBar named;
    g_ml = previous;
    EXPECT_EQ(named.unitBox()->itemText(0), QStringLiteral("P"));
    // A unit with an abbreviation text shows it in parentheses.
    EXPECT_EQ(named.unitBox()->itemText(2), QStringLiteral("U(u)"));
    // No abbreviation text was inserted for inch, yet "(in)" appears.
    EXPECT_EQ(named.unitBox()->itemText(6), QStringLiteral("I(in)"));
}

// One drop-down entry drawn into a transparent picture, read back as the
// painter stored it: premultiplied, so that no conversion back (whose rounding
// of a tie depends on the processor's path) stands between the fill and the check.
QRgb drawnEntry(bool hovered, bool checked)
{
    IconProxyStyle style;
    QStyleOptionMenuItem option;
    option.rect = QRect(0, 0, 36, 24);
    option.state = hovered ? QStyle::State_Selected : QStyle::State_None;
    option.checked = checked;
    QImage image(36, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    style.drawControl(QStyle::CE_MenuItem, &option, &painter);
    // Only the top-left pixel is read, where the entry's background fill lands.
    return image.pixel(0, 0);
}

TEST(IconProxyStyle, HoverIsBlueCheckedIsGreyAndEntriesAreWide)
{
    // Hover wins over checked: both set give the blue fill.
    EXPECT_EQ(drawnEntry(true, true), qPremultiply(qRgba(0, 150, 250, 170)));
    EXPECT_EQ(drawnEntry(false, true), qPremultiply(qRgba(170, 170, 170, 170)));
    // An entry neither hovered nor checked leaves the corner transparent.
    EXPECT_EQ(drawnEntry(false, false), 0u);

    IconProxyStyle style;
    EXPECT_EQ(style.pixelMetric(QStyle::PM_SmallIconSize), 24);
    QStyleOptionMenuItem option;
    option.menuItemType = QStyleOptionMenuItem::Normal;
    // The width is made one and a half times the height, whatever the contents' 10 x 30.
    const QSize size = style.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 30), nullptr);
    EXPECT_EQ(size.width(), int(1.5 * size.height()));
}

}  // namespace
