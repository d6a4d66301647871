// The cooling panel: targets in tenths shown as whole degrees, the cooler
// state sent on every toggle of its buttons, the fan at full speed with the
// cooler and the cooler off without the fan; and through the host, a cooled
// camera receives what the panel sends.
#include "hostfixture.h"

#include "panels/lxtecpanel.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using TecPanel = CameraTest;

// Every signal of the panel, in the order it came.
struct SignalLog : QStringList {
    // Each of the panel's three signals is recorded as one string, so a test compares the whole
    // order of signals with a single list; the panel is the connection context, so the connections
    // end with it.
    explicit SignalLog(LxTecPanel& panel)
    {
        QObject::connect(&panel, &LxTecPanel::tecStatusChanged, &panel, [this](bool on, int degrees) {
            *this << QStringLiteral("status %1 %2").arg(on).arg(degrees);
        });
        QObject::connect(&panel, &LxTecPanel::tecTempChanged, &panel,
                         [this](int degrees) { *this << QStringLiteral("temp %1").arg(degrees); });
        QObject::connect(&panel, &LxTecPanel::fanSpeedLevelChanged, &panel,
                         [this](int level) { *this << QStringLiteral("fan %1").arg(level); });
    }
};

}  // namespace

TEST_F(TecPanel, TargetsInTenthsShowAsWholeDegreesWithinTheirRange)
{
    // Values and limits are in tenths, and minimum and maximum both 0 keep the built range of -30
    // to 30; for example, -105 shows -10 (toward zero), and -500..400 becomes a range of -50 to
    // 40.
    struct Row {
        int value, minimum, maximum;
        int shown, low, high;
    } rows[] = {
        {-105, 0, 0, -10, -30, 30},    // toward zero, the built range kept
        {-100, -500, 400, -10, -50, 40},
        {255, 0, 0, 25, -30, 30},
        {-400, 0, 0, -30, -30, 30},    // clamped to the range
    };
    for (const Row& row : rows) {
        LxTecPanel panel;
        panel.setTemp(row.value, row.minimum, row.maximum);
        EXPECT_EQ(panel.getTempValue(), row.shown) << row.value;
        EXPECT_EQ(panel.tempBox()->minimum(), row.low) << row.value;
        EXPECT_EQ(panel.tempBox()->maximum(), row.high) << row.value;
    }
}

// With the fan at 1 of 0..3 and a target of -10, the switch-on shows both the raised fan and the
// target being sent.
TEST_F(TecPanel, EveryToggleSendsTheCoolerStateAndTheCoolerRunsTheFanAtFullSpeed)
{
    LxTecPanel panel;
    panel.setFanSpeedValue(1, 0, 3);
    panel.tempBox()->setValue(-10);
    SignalLog log(panel);

    // An off state goes out with a target of 0.
    panel.offButton()->click();
    EXPECT_EQ(log, QStringList({"status 0 0"})) << "no button was checked: one toggle";
    EXPECT_FALSE(panel.tempBox()->isEnabled());
    EXPECT_FALSE(panel.applyButton()->isEnabled());

    log.clear();
    panel.onButton()->click();
    // Both buttons toggle here and each toggle sends the state; the fan is raised to its maximum
    // of 3 between the two toggles.
    EXPECT_EQ(log, QStringList({"status 1 -10", "fan 3", "status 1 -10"}));
    EXPECT_EQ(panel.getFanSpeedSliderPos(), 3);
    EXPECT_TRUE(panel.tempBox()->isEnabled());
    EXPECT_TRUE(panel.applyButton()->isEnabled());

    log.clear();
    // Setting the state the panel already has emits nothing.
    panel.setTecOn(true);
    EXPECT_TRUE(log.isEmpty()) << "the state did not change";
}

TEST_F(TecPanel, StoppingTheFanSwitchesTheCoolerOffFirst)
{
    LxTecPanel panel;
    panel.setFanSpeedValue(2, 0, 3);
    panel.setTecOn(true);
    SignalLog log(panel);

    // Dropping the fan to zero switches the cooler off first: both buttons toggle and send the
    // state, and only then does "fan 0" go out.
    panel.fanSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(log, QStringList({"status 0 0", "status 0 0", "fan 0"}));
    EXPECT_TRUE(panel.offButton()->isChecked());
}

TEST_F(TecPanel, TheTargetLeavesOnlyByTheApplyButton)
{
    LxTecPanel panel;
    panel.setTecOn(true);
    SignalLog log(panel);
    // Setting -12 and stepping up to -11 change only the box; the target is sent on apply.
    panel.tempBox()->setValue(-12);
    panel.tempBox()->stepUp();
    EXPECT_TRUE(log.isEmpty());
    panel.applyButton()->click();
    EXPECT_EQ(log, QStringList({"temp -11"}));
}

TEST_F(TecPanel, DisablingTheCoolerSwitchLocksTheTargetButEnablingFreesOnlyTheButtons)
{
    LxTecPanel panel;
    panel.setTecOn(true);
    panel.enableTecOn(false);
    for (QWidget* widget : std::initializer_list<QWidget*> {panel.onButton(), panel.offButton(), panel.tempBox(),
                                                             panel.applyButton()})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
    // Enabling the switch restores only the on and off buttons, while the target and apply stay
    // disabled.
    panel.enableTecOn(true);
    EXPECT_TRUE(panel.onButton()->isEnabled());
    EXPECT_TRUE(panel.offButton()->isEnabled());
    EXPECT_FALSE(panel.tempBox()->isEnabled());
    EXPECT_FALSE(panel.applyButton()->isEnabled());
}

using HostTec = HostTest;

TEST_F(HostTec, ACooledCameraTakesTheCoolerStateTargetAndFanFromThePanel)
{
    ASSERT_NE(openModel("SC6200TC"), nullptr);
    auto* panel = host()->findChild<LxTecPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());
    // The cooler is switched off first so that the later on-click is a change the camera must
    // receive.
    panel->offButton()->click();
    ASSERT_GT(panel->fanSlider()->maximum(), 1);
    // The fan is set below its maximum, so switching the cooler on has to raise it to the maximum.
    panel->setFanSpeedValue(1, 0, 0);
    clearCalls();
    panel->tempBox()->setValue(-10);
    panel->onButton()->click();
    EXPECT_TRUE(calls().contains("put_Option 8 1")) << calls().join('\n').toStdString();
    // The target of -10 degrees reaches the camera in tenths, as -100.
    EXPECT_TRUE(calls().contains("put_Temperature -100"));
    EXPECT_TRUE(calls().contains(QStringLiteral("put_Option 7 %1").arg(panel->fanSlider()->maximum())));

    clearCalls();
    panel->tempBox()->setValue(-5);
    panel->applyButton()->click();
    panel->fanSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    // The exact order mirrors the panel's signals: apply sends -50, then the fan's drop to minimum
    // sends the cooler-off state twice before the fan's 0.
    EXPECT_EQ(calls(), QStringList({"put_Temperature -50", "put_Option 8 0", "put_Option 8 0", "put_Option 7 0"}));
}
