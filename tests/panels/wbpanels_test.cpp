// The white-balance panels: the setter rule on their sliders, the labels and
// signals a slider move gives, the mode buttons of the gain panels and the
// rules that keep controls disabled outside their mode.
#include "camerafixture.h"

#include "panels/lxawbpanel.h"
#include "panels/lxrgbwbpanel.h"
#include "panels/lxroiwbpanel.h"
#include "panels/lxtwbpanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

using WBPanels = CameraTest;

// The cases run in order on one panel, and each one starts from the state the one before left. A
// zero minimum and maximum keep the current range. A fresh panel shows 2000..15000. The second
// case narrows the range to 2500..10000. After that, 12000 is held to 10000 and 100 is raised to
// 2500.
TEST_F(WBPanels, SettersMoveTheSliderAndChangeTheRangeOnlyWhenOneIsGiven)
{
    LxTWBPanel panel;
    QSignalSpy temp(&panel, &LxWBPanel::valueWBTempChanged);
    struct Case {
        int value, minimum, maximum;
        int position, rangeLow, rangeHigh;
    };
    const Case cases[] = {
        {7000, 0, 0, 7000, 2000, 15000},
        {7000, 2500, 10000, 7000, 2500, 10000},
        {12000, 0, 0, 10000, 2500, 10000},  // past the end: shown at the end
        {100, 0, 0, 2500, 2500, 10000},
    };
    for (const Case& c : cases) {
        panel.setTempValue(c.value, c.minimum, c.maximum);
        EXPECT_EQ(panel.getTempSliderPos(), c.position) << c.value;
        EXPECT_EQ(panel.tempSlider()->minimum(), c.rangeLow) << c.value;
        EXPECT_EQ(panel.tempSlider()->maximum(), c.rangeHigh) << c.value;
        EXPECT_EQ(panel.tempValueLabel()->text(), QString::number(c.position)) << c.value;
        ASSERT_FALSE(temp.isEmpty());
        // The signal carries the position the slider ended at, so the camera is told the value
        // after clamping and not the value that was asked for.
        EXPECT_EQ(temp.last().first().toInt(), c.position) << "goes back to the camera";
    }
    // The four cases leave the slider at 7000, 7000, 10000 and 2500. Only three of those are
    // moves, so only three signals are sent.
    EXPECT_EQ(temp.count(), 3) << "7000 twice is one change";
    panel.setTintValue(1500, 0, 0);
    EXPECT_EQ(panel.getTintSliderPos(), 1500);
    EXPECT_EQ(panel.tintValueLabel()->text(), "1500");
}

// A fresh gain panel without modes starts with red at -101, green at -112 and blue at -95, as the
// last checks show. Setting red to -101 therefore moves nothing and sends nothing, though the
// label still shows the value.
TEST_F(WBPanels, NegativeGainsPassAndAnUnchangedValueIsSilent)
{
    LxRGBWBPanel panel(nullptr, false);
    QSignalSpy red(&panel, &LxWBPanel::valueWBRChanged);
    panel.setWBRValue(-101, 0, 0);
    EXPECT_TRUE(red.isEmpty());
    EXPECT_EQ(panel.redValueLabel()->text(), "-101");
    // This call gives a range, so the minimum becomes -120. The move to -20 is the only one that
    // sends a signal.
    panel.setWBRValue(-20, -120, 120);
    EXPECT_EQ(panel.getWBRSliderPos(), -20);
    EXPECT_EQ(panel.redSlider()->minimum(), -120);
    EXPECT_EQ(panel.redValueLabel()->text(), "-20");
    ASSERT_EQ(red.count(), 1);
    EXPECT_EQ(red.first().first().toInt(), -20);
    EXPECT_EQ(panel.getWBGSliderPos(), -112);
    EXPECT_EQ(panel.getWBBSliderPos(), -95);
}

// Holding the slider down sends sliderPressed. One single step then moves blue from its start of
// -95 to -94 and reports that value. Letting go sends sliderReleased.
TEST_F(WBPanels, UserDragsReportPressValueAndRelease)
{
    LxROIWBPanel panel;
    QSignalSpy pressed(&panel, &LxWBPanel::sliderPressed);
    QSignalSpy released(&panel, &LxWBPanel::sliderReleased);
    QSignalSpy blue(&panel, &LxWBPanel::valueWBBChanged);
    panel.blueSlider()->setSliderDown(true);
    panel.blueSlider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    panel.blueSlider()->setSliderDown(false);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    ASSERT_EQ(blue.count(), 1);
    EXPECT_EQ(blue.first().first().toInt(), -94);
    EXPECT_EQ(panel.getWBBSliderPos(), -94);
}

// Each panel is expected to forward its push button as clickedWB and its defaults button as
// clickedWBDft, one signal for each click.
TEST_F(WBPanels, ButtonsAreForwarded)
{
    LxTWBPanel tempTint;
    LxRGBWBPanel gains(nullptr, true);
    for (LxWBPanel* panel : {static_cast<LxWBPanel*>(&tempTint), static_cast<LxWBPanel*>(&gains)}) {
        QSignalSpy push(panel, &LxWBPanel::clickedWB);
        QSignalSpy defaults(panel, &LxWBPanel::clickedWBDft);
        panel->enableBtns(true);
        panel->setWBMode(2);  // the gain panel's one-push button needs region mode
        // The first call comes while the gain panel is still in its global mode, where its push
        // button stays off. The buttons are therefore enabled again once region mode is set.
        panel->enableBtns(true);
        for (QPushButton* button : panel->groupBox()->findChildren<QPushButton*>())
            button->click();
        EXPECT_EQ(push.count(), 1);
        EXPECT_EQ(defaults.count(), 1);
    }
}

// Each setAutoWB call sends stateAutoWBChanged with the new state. The temperature slider is
// disabled for as long as automatic balance is on.
TEST_F(WBPanels, AutomaticBoxFollowsTheCameraAndLocksTheTemperature)
{
    LxAWBPanel panel;
    EXPECT_FALSE(panel.autoBox()->isEnabled()) << "until the camera says it can";
    QSignalSpy state(&panel, &LxWBPanel::stateAutoWBChanged);
    panel.setAutoWB(1);
    EXPECT_TRUE(panel.isAutoWB());
    EXPECT_FALSE(panel.tempSlider()->isEnabled());
    panel.setAutoWB(0);
    EXPECT_FALSE(panel.isAutoWB());
    EXPECT_TRUE(panel.tempSlider()->isEnabled());
    ASSERT_EQ(state.count(), 2);
    EXPECT_EQ(state.at(0).first().toInt(), 1);
    EXPECT_EQ(state.at(1).first().toInt(), 0);
    // The box has to be enabled before a click can reach it. It was left unchecked by
    // setAutoWB(0), so the click turns it on and reports 1.
    panel.enableAWB(true);
    panel.autoBox()->click();
    EXPECT_EQ(state.last().first().toInt(), 1);
}

// The mode signal shows that manual is 0 and global is 1, and setWBMode(2) checks the region
// button. In global mode, enableWBR and enableBtnPush leave their controls off.
TEST_F(WBPanels, GainPanelWithModesEnablesGainsOnlyInManualAndPushOnlyInRegion)
{
    LxRGBWBPanel panel(nullptr, true);
    QSignalSpy mode(&panel, &LxWBPanel::wbMode);
    EXPECT_TRUE(panel.globalButton()->isChecked());
    panel.enableWBR(true);
    panel.enableBtnPush(true);
    EXPECT_FALSE(panel.redSlider()->isEnabled());
    EXPECT_FALSE(panel.pushButton()->isEnabled());
    EXPECT_FALSE(panel.isManual());

    panel.manualButton()->click();
    panel.enableWBR(true);
    EXPECT_TRUE(panel.redSlider()->isEnabled());
    EXPECT_TRUE(panel.isManual());
    panel.globalButton()->click();
    ASSERT_EQ(mode.count(), 2);
    EXPECT_EQ(mode.at(0).first().toInt(), 0);
    EXPECT_EQ(mode.at(1).first().toInt(), 1);

    // The push and defaults buttons can only be enabled once the panel is in region mode.
    panel.setWBMode(2);
    panel.enableBtns(true);
    EXPECT_TRUE(panel.pushButton()->isEnabled());
    EXPECT_TRUE(panel.defaultsButton()->isEnabled());
    panel.setWBMode(7);
    EXPECT_TRUE(panel.regionButton()->isChecked()) << "an unknown mode changes nothing";
    EXPECT_EQ(mode.count(), 2) << "the host's mode is not sent back";
    panel.enableWBR(false);
    EXPECT_FALSE(panel.redSlider()->isEnabled());

    // With modes the green row and the region button never show.
    panel.show();
    // Visibility is only checked after show(), because isVisible is false for any widget whose
    // window is hidden.
    EXPECT_FALSE(panel.greenSlider()->isVisible());
    EXPECT_FALSE(panel.regionButton()->isVisible());
    EXPECT_TRUE(panel.manualButton()->isVisible());
}

// Without modes there is no mode gating, so every enable call is followed exactly. The green row
// shows, and the mode buttons stay hidden.
TEST_F(WBPanels, GainPanelWithoutModesEnablesExactlyAsAsked)
{
    LxRGBWBPanel panel(nullptr, false);
    for (const bool on : {true, false}) {
        panel.enableWBR(on);
        panel.enableWBG(on);
        panel.enableBtnPush(on);
        EXPECT_EQ(panel.redSlider()->isEnabled(), on);
        EXPECT_EQ(panel.greenSlider()->isEnabled(), on);
        EXPECT_EQ(panel.pushButton()->isEnabled(), on);
    }
    panel.show();
    EXPECT_TRUE(panel.greenSlider()->isVisible());
    EXPECT_FALSE(panel.globalButton()->isVisible());
}

// A fresh region panel has no mode button checked. The cases show that value 3 is treated like 1,
// global. The gains are enabled only at 0, which is manual.
TEST_F(WBPanels, RegionPanelModesCheckOneButtonAndLockTheGainsOutsideManual)
{
    LxROIWBPanel panel;
    EXPECT_FALSE(panel.globalButton()->isChecked() || panel.manualButton()->isChecked()
                 || panel.regionButton()->isChecked());
    struct Case {
        int value;
        bool global, manual, region;
    };
    // Each row starts from the one before, so every button is released again.
    const Case cases[] = {
        {2, false, false, true}, {0, false, true, false}, {1, true, false, false},
        {3, true, false, false}, {2, false, false, true}, {0, false, true, false},
    };
    for (const Case& c : cases) {
        panel.setAutoWB(c.value);
        EXPECT_EQ(panel.globalButton()->isChecked(), c.global) << c.value;
        EXPECT_EQ(panel.manualButton()->isChecked(), c.manual) << c.value;
        EXPECT_EQ(panel.regionButton()->isChecked(), c.region) << c.value;
        EXPECT_EQ(panel.isROi(), c.region) << c.value;
        EXPECT_EQ(panel.isManual(), c.manual) << c.value;
        for (QSlider* gain : {panel.redSlider(), panel.greenSlider(), panel.blueSlider()})
            EXPECT_EQ(gain->isEnabled(), c.value == 0) << c.value;
    }

    // A click on a mode button is reported with the same values that setAutoWB takes. The red gain
    // follows the mode in the same way it does for setAutoWB.
    QSignalSpy state(&panel, &LxWBPanel::stateAutoWBChanged);
    const std::pair<QRadioButton*, int> clicks[] = {
        {panel.regionButton(), 2}, {panel.globalButton(), 1}, {panel.manualButton(), 0}};
    for (const auto& [button, mode] : clicks) {
        button->click();
        ASSERT_FALSE(state.isEmpty());
        EXPECT_EQ(state.last().first().toInt(), mode);
        EXPECT_EQ(panel.redSlider()->isEnabled(), mode == 0) << mode;
    }
}

// Of the fresh panels, only the region panel answers false from isROi, since none of its mode
// buttons is checked. Its first toggle of the collapse state is expected to report 2.
TEST_F(WBPanels, OnlyTheRegionPanelCanBeOutOfRegionModeAndEveryPanelReportsItsHideStatus)
{
    LxTWBPanel tempTint;
    LxAWBPanel automatic;
    LxRGBWBPanel gains(nullptr, false);
    LxRGBWBPanel modes(nullptr, true);
    LxROIWBPanel region;
    for (LxWBPanel* panel : {static_cast<LxWBPanel*>(&tempTint), static_cast<LxWBPanel*>(&automatic),
                             static_cast<LxWBPanel*>(&gains), static_cast<LxWBPanel*>(&modes)})
        EXPECT_TRUE(panel->isROi()) << panel->metaObject()->className();
    EXPECT_FALSE(region.isROi());
    QSignalSpy status(&region, &LxWBPanel::wbPanelHideStatusChanged);
    region.changePanelStatus();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.first().first().toInt(), 2);
}
