// The exposure panels: the exposure-time text, the setters' range and
// one-step rules, which slider moves reach the camera, the enabling that
// follows automatic exposure, and one road through the host to a simulated
// camera and back.
#include "hostfixture.h"

#include "camera/LXLibLoader.h"
#include "panels/exptimetext.h"
#include "panels/lxllexppanel.h"
#include "panels/lxncapturepanel.h"
#include "panels/lxnexppanel.h"
#include "panels/lxtriggerpanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using ExpPanel = CameraTest;
using HostExpPanel = HostTest;

// Moves a slider as a user's drag does: pressed, moved, released.
void drag(QSlider* slider, std::initializer_list<int> positions)
{
    slider->setSliderDown(true);
    for (int position : positions)
        slider->setSliderPosition(position);
    slider->setSliderDown(false);
}

}  // namespace

TEST(ExpTimeText, MillisecondsLedByMinutesAndHoursOnceReached)
{
    const struct {
        uint64_t micros;
        const char* text;
    } rows[] = {
        {10000, "10.00ms"},           {1234567, "1234.57ms"},       {250, "0.25ms"},
        {0, "0.00ms"},                {59999999, "60000.00ms"},     {60000000, "01m00s0.00ms"},
        {61500250, "01m01s500.00ms"}, {3723004005, "01h02m03s4.00ms"},
        // Beyond 32 bits: a time in milliseconds turned into microseconds.
        {5000000000ULL, "01h23m20s0.00ms"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(expTimeText(row.micros), QLatin1String(row.text)) << row.micros;
}

// The millisecond unit belongs to the plain panel; the low-light panel's
// cameras always report microseconds.
TEST_F(ExpPanel, OnlyThePlainPanelReadsTheExposureInMilliseconds)
{
    LxNExpPanel plain;
    LxLLExpPanel lowLight;
    for (LxExpPanel* panel : {static_cast<LxExpPanel*>(&plain), static_cast<LxExpPanel*>(&lowLight)}) {
        EXPECT_EQ(panel->expTimeButton()->text(), QLatin1String("10ms"));
        panel->setMsUnit(true);
        panel->setExpTimeLabel(1500);
    }
    EXPECT_EQ(plain.expTimeButton()->text(), QLatin1String("1500.00ms"));
    EXPECT_EQ(lowLight.expTimeButton()->text(), QLatin1String("1.50ms"));
    // 83 minutes in milliseconds: more microseconds than 32 bits hold.
    plain.setExpTimeLabel(5000000);
    EXPECT_EQ(plain.expTimeButton()->text(), QLatin1String("01h23m20s0.00ms"));
}

TEST_F(ExpPanel, TheExposureSliderMovesOnlyTwoStepsOrMoreAway)
{
    LxNExpPanel panel;
    panel.setExpTimeValue(50, 0, 100);
    const struct {
        int position;
        int shown;
    } rows[] = {{51, 50}, {49, 50}, {50, 50}, {52, 52}, {50, 50}, {47, 47}};
    for (const auto& row : rows) {
        panel.setExpTimeValue(row.position, 0, 0);
        EXPECT_EQ(panel.getExpSliderPos(), row.shown) << row.position;
    }
    EXPECT_EQ(panel.expTimeSlider()->maximum(), 100) << "0, 0 keeps the range";
    panel.setExpTimeValue(5, 10, 20);
    EXPECT_EQ(panel.getExpSliderPos(), 10) << "a new range clamps the slider";
}

TEST_F(ExpPanel, TargetAndGainTakeARangeOnlyWhenGivenOne)
{
    LxNExpPanel panel;
    panel.setTargetValue(200, 0, 0);
    EXPECT_EQ(panel.targetSlider()->minimum(), 16);
    EXPECT_EQ(panel.targetSlider()->maximum(), 220);
    EXPECT_EQ(panel.targetSlider()->value(), 200);
    panel.setTargetValue(5, 0, 10);
    EXPECT_EQ(panel.targetSlider()->maximum(), 10);
    EXPECT_EQ(panel.targetSlider()->value(), 5);
    panel.setGainValue(300, 100, 500);
    panel.setGainValue(450, 0, 0);
    EXPECT_EQ(panel.getGainSliderPos(), 450);
    EXPECT_EQ(panel.gainSlider()->minimum(), 100);
}

// Without automatic exposure every move of the user sends its position: each
// one of a drag, whose release the host applies, and that of a key, a page
// step or the wheel, which is its own release. The host's moves send nothing.
TEST_F(ExpPanel, EveryUserMoveWithoutAutoExposureSendsItsPosition)
{
    LxNExpPanel plain;
    LxTriggerPanel trigger;
    const struct {
        LxPanel* panel;
        QSlider* slider;
        const char* moved;
        const char* released;
    } panels[] = {
        {&plain, plain.expTimeSlider(), SIGNAL(valueExpTimeChanged(int)), SIGNAL(expTimeSliderReleased())},
        {&trigger, trigger.expTimeSlider(), SIGNAL(expTimeValueChanged(int)), SIGNAL(expTimeSliderReleased())},
    };
    for (const auto& p : panels) {
        EXPECT_GE(p.panel->metaObject()->indexOfSlot("onExpTimeValueChanged(int)"), 0)
            << p.panel->metaObject()->className() << ": the slot keeps its name";
        for (const bool autoExp : {true, false}) {
            SCOPED_TRACE(testing::Message() << p.panel->metaObject()->className() << " auto " << autoExp);
            p.slider->setRange(0, 100);
            p.slider->setValue(10);
            if (auto* exposure = qobject_cast<LxExpPanel*>(p.panel))
                exposure->setAutoExp(autoExp);
            else
                static_cast<LxTriggerPanel*>(p.panel)->setAutoExp(autoExp);
            // Usable either way: under automatic exposure it moves but sends nothing.
            p.slider->setEnabled(true);
            QSignalSpy moved(p.panel, p.moved);
            QSignalSpy released(p.panel, p.released);
            p.slider->setValue(40);
            EXPECT_EQ(moved.count(), 0) << "the host's moves stay in the panel";

            p.slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            p.slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QWheelEvent wheel(QPointF(5, 5), p.slider->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(p.slider, &wheel);
            const int afterSteps = p.slider->value();
            p.slider->setValue(p.slider->maximum());
            p.slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            EXPECT_EQ(moved.count(), autoExp ? 0 : 3) << "a step at the end moves nothing";
            EXPECT_EQ(released.count(), autoExp ? 0 : 3);
            if (!autoExp) {
                EXPECT_EQ(moved.at(0).first().toInt(), 41);
                EXPECT_EQ(moved.at(1).first().toInt(), 41 + p.slider->pageStep());
                EXPECT_EQ(moved.at(2).first().toInt(), afterSteps);
                EXPECT_NE(afterSteps, moved.at(1).first().toInt()) << "the wheel moved the slider";
            }

            moved.clear();
            released.clear();
            p.slider->setValue(60);
            drag(p.slider, {61, 62, 63});
            EXPECT_EQ(moved.count(), autoExp ? 0 : 3);
            if (!autoExp) {
                EXPECT_EQ(moved.last().first().toInt(), 63);
            }
            EXPECT_EQ(released.count(), 1) << "a drag's release always goes out";
        }
    }
}

// The gain text follows every move; the camera gets the gain only without
// automatic exposure. The plain panel shows hundredths, the low-light one
// the value itself.
TEST_F(ExpPanel, TheGainTextFollowsEveryMoveTheCameraOnlyManualOnes)
{
    LxNExpPanel plain;
    LxLLExpPanel lowLight;
    const struct {
        LxExpPanel* panel;
        bool autoExp;
        const char* text;
    } rows[] = {
        {&plain, true, "12.3"},
        {&plain, false, "12.3"},
        {&lowLight, true, "1234.0"},
        {&lowLight, false, "1234.0"},
    };
    for (const auto& row : rows) {
        row.panel->setGainValue(100, 100, 5000);
        row.panel->setAutoExp(row.autoExp);
        QSignalSpy sent(row.panel, &LxExpPanel::valueExpGainChanged);
        row.panel->setGainValue(1234, 0, 0);
        EXPECT_EQ(row.panel->gainLabel()->text(), QLatin1String(row.text));
        EXPECT_EQ(sent.count(), row.autoExp ? 0 : 1) << row.text << " auto " << row.autoExp;
    }
    plain.setGainLabel(100);
    EXPECT_EQ(plain.gainLabel()->text(), QLatin1String("1.0"));
}

TEST_F(ExpPanel, TheTargetReachesTheCameraOnlyUnderAutoExposure)
{
    LxNExpPanel panel;
    QSignalSpy sent(&panel, &LxExpPanel::valueAETgtChanged);
    panel.setTargetValue(100, 0, 0);
    EXPECT_EQ(sent.count(), 0);
    EXPECT_EQ(panel.targetLabel()->text(), QLatin1String("100"));
    panel.setAutoExp(true);
    panel.setTargetValue(140, 0, 0);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.first().first().toInt(), 140);
    EXPECT_EQ(panel.targetLabel()->text(), QLatin1String("140"));
}

// Automatic exposure on: target usable, exposure and gain not; off: the
// reverse, with the value button only for cameras that take an exact time.
TEST_F(ExpPanel, AutoExposureDecidesWhichControlsAreUsable)
{
    const struct {
        bool autoExp;
        bool editable;
        bool target, expTime, button, gain;
    } rows[] = {
        {true, true, true, false, false, false},
        {false, true, false, true, true, true},
        {false, false, false, true, false, true},
    };
    for (const auto& row : rows) {
        LxNExpPanel panel;
        panel.setExpTimeEditable(row.editable);
        QSignalSpy state(&panel, &LxExpPanel::stateAEChanged);
        panel.setAutoExp(row.autoExp);
        panel.setAutoExp(row.autoExp);
        EXPECT_EQ(state.count(), row.autoExp ? 1 : 0) << "only a change of the box is sent";
        EXPECT_EQ(panel.targetSlider()->isEnabled(), row.target) << row.autoExp;
        EXPECT_EQ(panel.expTimeSlider()->isEnabled(), row.expTime) << row.autoExp;
        EXPECT_EQ(panel.expTimeButton()->isEnabled(), row.button) << row.autoExp << row.editable;
        EXPECT_EQ(panel.gainSlider()->isEnabled(), row.gain) << row.autoExp;
        // The host's enable calls cannot override the state.
        panel.enableExpTime(true);
        panel.enableGain(true);
        panel.enableTarget(true);
        EXPECT_EQ(panel.expTimeSlider()->isEnabled(), row.expTime);
        EXPECT_EQ(panel.gainSlider()->isEnabled(), row.gain);
        EXPECT_EQ(panel.targetSlider()->isEnabled(), row.target);
    }
}

TEST_F(ExpPanel, TheLowLightBoxWaitsForTheHost)
{
    LxLLExpPanel panel;
    EXPECT_FALSE(panel.lowLightBox()->isEnabled());
    QSignalSpy state(&panel, &LxExpPanel::stateLLCChanged);
    panel.setLLC(true);
    panel.setLLC(true);
    EXPECT_EQ(state.count(), 1);
    panel.enableLLC(true);
    EXPECT_TRUE(panel.lowLightBox()->isEnabled());
    EXPECT_FALSE(panel.isAutoExp());
    QSignalSpy target(&panel, &LxExpPanel::valueAETgtChanged);
    panel.setTargetValue(100, 0, 200);
    EXPECT_EQ(target.count(), 0) << "no target on this panel";
}

// The panels that hold the exposure controls report their collapse with the
// exposure id; the plain capture panel has none to report.
TEST_F(ExpPanel, CollapsingReportsTheExposureIdFromPanelsWithExposureControls)
{
    const struct {
        std::unique_ptr<LxPanel> panel;
        const char* signal;
        bool reports;
    } rows[] = {
        {std::make_unique<LxNExpPanel>(), SIGNAL(expPanelHideStatusChanged(int)), true},
        {std::make_unique<LxLLExpPanel>(), SIGNAL(expPanelHideStatusChanged(int)), true},
        {std::make_unique<LxTriggerPanel>(), SIGNAL(expPanelHideStatusChanged(int)), true},
        {std::make_unique<LxNCapturePanel>(), SIGNAL(expPanelHideStatusChanged(int)), false},
    };
    for (const auto& row : rows) {
        QSignalSpy status(row.panel.get(), row.signal);
        row.panel->changePanelStatus();
        row.panel->changePanelStatus();
        ASSERT_EQ(status.count(), row.reports ? 2 : 0) << row.panel->metaObject()->className();
        if (row.reports) {
            EXPECT_EQ(status.first().first().toInt(), 1);
        }
    }
}

// A drag on the panel reaches the camera; what the camera reports comes back
// on the panel.
TEST_F(HostExpPanel, ADragSetsTheCameraAndTheCameraSetsThePanel)
{
    ASSERT_NE(openModel("SC1080C"), nullptr);
    LxExpPanel* panel = host()->expPanel();
    ASSERT_FALSE(panel->isHidden());
    panel->autoExpBox()->setChecked(false);
    ASSERT_TRUE(panel->expTimeSlider()->isEnabled());
    clearCalls();
    const int third = (panel->expTimeSlider()->minimum() * 2 + panel->expTimeSlider()->maximum()) / 3;
    drag(panel->expTimeSlider(), {third, third + 1});
    EXPECT_FALSE(calls().filter(QStringLiteral("put_ExpoTime")).isEmpty()) << calls().join(", ").toStdString();
    clearCalls();
    drag(panel->gainSlider(), {panel->getGainSliderPos() + 50});
    EXPECT_FALSE(calls().filter(QStringLiteral("put_ExpoAGain")).isEmpty()) << calls().join(", ").toStdString();

    host()->handleEvent(EVENT_EXPTIME, 30000);
    EXPECT_EQ(panel->expTimeButton()->text(), QLatin1String("30.00ms"));
    host()->handleEvent(EVENT_GAIN_READ, 250);
    EXPECT_EQ(panel->getGainSliderPos(), 250);
    EXPECT_EQ(panel->gainLabel()->text(), QLatin1String("2.5"));
}

// A key or a click on the groove (a page step) of the exposure slider
// reaches the camera as a drag's release does: slider, time shown and
// camera agree afterwards.
TEST_F(HostExpPanel, StepsOfTheExposureSliderReachTheCamera)
{
    LxUCamera* camera = openModel("SC1080C");
    ASSERT_NE(camera, nullptr);
    LxExpPanel* panel = host()->expPanel();
    panel->autoExpBox()->setChecked(false);
    // Under DC light the times are not snapped to the mains' half-periods,
    // so that one step of the slider is another time.
    host()->onExpTimeStepChanged(0.001f);
    QSlider* slider = panel->expTimeSlider();
    ASSERT_TRUE(slider->isEnabled());
    slider->setValue((slider->minimum() + slider->maximum()) / 2);
    host()->onSliderExpTimeReleased();
    const auto agree = [&](const char* how) {
        const long time = static_cast<long>(camera->m_curParam[PARAM_EXPTIME].value);
        EXPECT_LE(std::abs(slider->value() - camera->real2Slider(time)), 1) << how;
        EXPECT_EQ(panel->expTimeButton()->text(), expTimeText(static_cast<uint64_t>(time))) << how;
        unsigned device = 0;
        ASSERT_EQ(g_lib->Vexacam_get_ExpoTime(camera->handle(), &device), VX_S_OK);
        EXPECT_EQ(static_cast<long>(device), time) << how;
    };
    // One arrow step may round to the same time; page steps are far.
    const struct {
        const char* how;
        std::function<void()> move;
        bool changes;
    } moves[] = {
        {"arrow key", [&] { QTest::keyClick(slider, Qt::Key_Right); }, false},
        {"page key", [&] { QTest::keyClick(slider, Qt::Key_PageDown); }, true},
        {"groove", [&] { slider->triggerAction(QAbstractSlider::SliderPageStepSub); }, true},
    };
    for (const auto& m : moves) {
        const int64_t before = camera->m_curParam[PARAM_EXPTIME].value;
        m.move();
        deliver();
        if (m.changes) {
            EXPECT_NE(camera->m_curParam[PARAM_EXPTIME].value, before) << m.how;
        }
        agree(m.how);
    }
}
