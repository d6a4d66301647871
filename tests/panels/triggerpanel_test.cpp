// The trigger capture panel: the source lists and what each source allows,
// the trigger time in its unit boxes, the three trigger buttons sharing one
// running state, the two modes, and a trigger through the host to a
// simulated camera and back.
#include "hostfixture.h"

#include "base/maploader.h"
#include "panels/lxtriggerpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The panels' tests spy on the trigger signal without a host, whose
// constructor registers the signal's type for queued connections.
class TriggerPanel : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        qRegisterMetaType<eTriggerType>("eTriggerType");
    }
};

class HostTriggerPanel : public HostTest {
protected:
    // The trigger panel of an opened trigger camera, in trigger mode with the
    // software source.
    LxTriggerPanel* openInTriggerMode()
    {
        if (!openModel("SC2100TR"))
            return nullptr;
        auto* panel = qobject_cast<LxTriggerPanel*>(host()->capturePanel());
        if (panel) {
            panel->triggerModeButton()->click();
            panel->setTriggerSourceValue(5, true);
        }
        return panel;
    }
};

constexpr unsigned kSoftware = 0x80000;
constexpr unsigned kExternal = 0x100000;

QStringList entries(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QStringList texts(std::initializer_list<const char*> ids)
{
    QStringList list;
    for (const char* id : ids)
        list << g_ml->value(id);
    return list;
}

// The trigger a spy saw at that index (the enum travels as its int).
int triggerAt(const QSignalSpy& spy, int index)
{
    return *static_cast<const int*>(spy.at(index).first().constData());
}

bool unitsEnabled(const LxTriggerPanel& panel, std::initializer_list<bool> expected)
{
    int i = 0;
    for (bool on : expected) {
        if (panel.unitBox(i++)->isEnabled() != on)
            return false;
    }
    return true;
}

// A panel whose camera has the four I/O lines and both kinds of trigger.
void withLines(LxTriggerPanel& panel)
{
    panel.initTriggerSource(kSoftware | kExternal, 1);
    panel.setTriggerTimeValue(0, 5000000);
}

}  // namespace

TEST_F(TriggerPanel, TheSourceListFollowsTheLinesAndFlagsWithoutTellingTheCamera)
{
    const struct {
        unsigned flags;
        unsigned lines;
        QStringList list;
        int software;  // -1: none
    } rows[] = {
        {kSoftware | kExternal, 1,
         texts({"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1", "ids_ioctrlco", "ids_ioctrlpw", "ids_sw"}), 5},
        {kExternal, 1, texts({"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1", "ids_ioctrlco", "ids_ioctrlpw"}), -1},
        {kSoftware | kExternal, 0, texts({"ids_sw", "ids_extrigger"}), 0},
        {kSoftware, 0, texts({"ids_sw"}), 0},
    };
    for (const auto& row : rows) {
        LxTriggerPanel panel;
        EXPECT_EQ(panel.sourceBox()->count(), 6) << "all six until a camera's list comes";
        QSignalSpy sources(&panel, &LxCapturePanel::triggerSourceChange);
        panel.initTriggerSource(row.flags, row.lines);
        EXPECT_EQ(entries(panel.sourceBox()), row.list) << row.flags << " lines " << row.lines;
        EXPECT_EQ(panel.sourceBox()->isEnabled(), row.list.size() > 1);
        EXPECT_EQ(sources.count(), 0) << "refilling tells the camera nothing";
        for (int i = 0; i < row.list.size(); ++i)
            EXPECT_EQ(panel.isSoftware(i), i == row.software) << i;
    }
}

// With the I/O lines the PWM source has no exposure time and no frame
// count, the counter no frame count; only the software source triggers
// from the buttons.
TEST_F(TriggerPanel, EachSourceEnablesWhatItUses)
{
    const struct {
        int source;
        bool buttons;
        bool units;
        bool number;
    } rows[] = {{4, false, false, false}, {3, false, true, false}, {5, true, true, true}, {0, false, true, true}};
    LxTriggerPanel panel;
    withLines(panel);
    QSignalSpy sources(&panel, &LxCapturePanel::triggerSourceChange);
    for (const auto& row : rows) {
        panel.setTriggerSourceValue(row.source, true);
        EXPECT_EQ(panel.singleButton()->isEnabled(), row.buttons) << row.source;
        EXPECT_EQ(panel.loopButton()->isEnabled(), row.buttons) << row.source;
        EXPECT_EQ(panel.sequenceButton()->isEnabled(), row.buttons) << row.source;
        // Hours and minutes stay off below a maximum of 5 s.
        EXPECT_TRUE(row.units ? unitsEnabled(panel, {false, false, true, true, true})
                              : unitsEnabled(panel, {false, false, false, false, false}))
            << row.source;
        EXPECT_EQ(panel.numberBox()->isEnabled(), row.number) << row.source;
        ASSERT_FALSE(sources.isEmpty());
        EXPECT_EQ(sources.last().first().toInt(), row.source);
    }
    panel.setTriggerSourceValue(0, false);
    EXPECT_EQ(sources.count(), 4) << "the same index again is no change";
    EXPECT_FALSE(panel.sourceBox()->isEnabled());
}

TEST_F(TriggerPanel, TheTriggerTimeFillsTheUnitBoxesAndGoesOutAsItGrows)
{
    LxTriggerPanel panel;
    QSignalSpy sent(&panel, &LxCapturePanel::triggerTimeChange);
    panel.setTriggerTimeValue(1234567, 5000000);
    const int shown[] = {0, 0, 1, 234, 567};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(panel.unitBox(i)->value(), shown[i]) << i;
    EXPECT_TRUE(unitsEnabled(panel, {false, false, true, true, true}));
    EXPECT_EQ(panel.getTriggerTimeValue(), 1234567);
    QList<unsigned long long> totals;
    for (const QList<QVariant>& args : sent)
        totals << args.first().toULongLong();
    EXPECT_EQ(totals, (QList<unsigned long long> {1000000, 1234000, 1234567})) << "once per changed box";

    // The boxes' own limits are the only bounds: a total above the maximum goes out as it is.
    const int most[] = {99, 99, 99, 999, 999};
    for (int i = 0; i < 5; ++i)
        panel.unitBox(i)->setValue(most[i] + 1);
    const long long total = 99 * 3600000000LL + 99 * 60000000LL + 99 * 1000000LL + 999 * 1000LL + 999;
    EXPECT_EQ(panel.getTriggerTimeValue(), total);
    EXPECT_EQ(sent.last().first().toULongLong(), static_cast<unsigned long long>(total));

    const struct {
        long long maximum;
        std::initializer_list<bool> enabled;
    } rows[] = {
        {0, {false, false, false, false, false}},
        {999, {false, false, false, false, true}},
        {61000000, {false, true, true, true, true}},
        {3600000000LL, {true, true, true, true, true}},
    };
    for (const auto& row : rows) {
        panel.enableTriggerTimeSpinbox(row.maximum);
        EXPECT_TRUE(unitsEnabled(panel, row.enabled)) << row.maximum;
    }
}

TEST_F(TriggerPanel, TheNumberBoxTakesOneTo65534)
{
    LxTriggerPanel panel;
    QSignalSpy sent(&panel, &LxCapturePanel::triggerNumberChange);
    const struct {
        int in;
        int shown;
    } rows[] = {{0, 1}, {65535, 65534}, {65534, 65534}, {1, 1}, {20, 20}};
    for (const auto& row : rows) {
        panel.setTriggerNumberValue(row.in, true);
        EXPECT_EQ(panel.numberBox()->value(), row.shown) << row.in;
    }
    EXPECT_EQ(sent.count(), 3) << "65534, 1 and 20 were changes";
}

// A press starts, the next press of the same or another button stops; the
// camera's end and the host's refusal come through triggerDone.
TEST_F(TriggerPanel, TheTriggerButtonsShareOneRunningState)
{
    LxTriggerPanel panel;
    withLines(panel);
    panel.setTriggerSourceValue(5, true);
    QSignalSpy sent(&panel, &LxCapturePanel::trigger);

    QTest::mousePress(panel.singleButton(), Qt::LeftButton);
    ASSERT_EQ(sent.count(), 1) << "a trigger goes out on the press";
    EXPECT_EQ(triggerAt(sent, 0), TRIGGER_SINGLE);
    EXPECT_EQ(panel.singleButton()->text(), g_ml->value("ids_stop"));
    QTest::mouseRelease(panel.singleButton(), Qt::LeftButton);
    EXPECT_EQ(sent.count(), 1) << "the release sends nothing";
    EXPECT_TRUE(panel.isRunning());

    panel.onBtnLoopClicked();
    EXPECT_EQ(triggerAt(sent, 1), TRIGGER_STOP) << "any button stops a running trigger";
    EXPECT_FALSE(panel.isRunning());
    panel.onBtnLoopClicked();
    EXPECT_EQ(triggerAt(sent, 2), TRIGGER_CONTINUOUS);
    panel.triggerDone();
    EXPECT_EQ(triggerAt(sent, 3), TRIGGER_STOP);
    EXPECT_EQ(panel.loopButton()->text(), g_ml->value("IDD_CAMERATRIGGER.lp"));
    EXPECT_FALSE(panel.isRunning());
    panel.triggerDone();
    EXPECT_EQ(sent.count(), 5) << "a stop goes out whether or not a trigger runs";

    panel.onBtnSeqClicked();
    EXPECT_EQ(triggerAt(sent, 5), TRIGGER_MULTIPLE);
    EXPECT_EQ(panel.sequenceButton()->text(), g_ml->value("ids_stop"));
}

// A sequence needs the software source: with a hardware one the button does
// nothing, not even stop a running trigger.
TEST_F(TriggerPanel, TheSequenceButtonIgnoresHardwareSources)
{
    LxTriggerPanel panel;
    panel.initTriggerSource(kExternal, 1);
    panel.setTriggerSourceValue(0, true);
    CameraParam param {};
    param[PARAM_TRIGSOURCE] = {0, 0, 4, true};
    param[PARAM_TRIGTIME] = {100, 0, 5000000, true};
    panel.enableTriggerPanel(true, param);
    EXPECT_TRUE(panel.sequenceButton()->isEnabled());
    EXPECT_FALSE(panel.singleButton()->isEnabled());
    QSignalSpy sent(&panel, &LxCapturePanel::trigger);
    panel.onBtnSeqClicked();
    EXPECT_EQ(sent.count(), 0);
    panel.onBtnSingleClicked();
    panel.onBtnSeqClicked();
    EXPECT_EQ(sent.count(), 1);
    EXPECT_TRUE(panel.isRunning());
}

TEST_F(TriggerPanel, WhileATriggerRunsOnlyItsButtonStaysUsable)
{
    LxTriggerPanel panel;
    withLines(panel);
    CameraParam param {};
    param[PARAM_TRIGSOURCE] = {5, 0, 5, true};
    param[PARAM_TRIGTIME] = {100, 0, 61000000, true};
    panel.setVideoModeOn(false);
    panel.enableTriggerPanel(false, param);
    panel.enableUI(11, true);
    for (QWidget* widget : std::initializer_list<QWidget*> {
             panel.videoModeButton(), panel.triggerModeButton(), panel.loopButton(), panel.sequenceButton(),
             panel.optionButton(), panel.sourceBox(), panel.numberBox()})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
    EXPECT_TRUE(unitsEnabled(panel, {false, false, false, false, false}));
    EXPECT_TRUE(panel.singleButton()->isEnabled());

    panel.enableTriggerPanel(true, param);
    for (QWidget* widget : std::initializer_list<QWidget*> {
             panel.videoModeButton(), panel.triggerModeButton(), panel.singleButton(), panel.loopButton(),
             panel.sequenceButton(), panel.optionButton(), panel.sourceBox(), panel.numberBox()})
        EXPECT_TRUE(widget->isEnabled()) << widget->metaObject()->className();
    EXPECT_TRUE(unitsEnabled(panel, {false, true, true, true, true})) << "up to the maximum's minutes";
}

// Trigger mode takes the video-mode controls away and always allows the
// gain; video mode under automatic exposure leaves the gain and the exposure
// time to the camera.
TEST_F(TriggerPanel, TheModesSwapTheirGroupsAndDecideTheGain)
{
    LxTriggerPanel panel;
    withLines(panel);
    panel.setTriggerSourceValue(5, true);
    panel.setExpGainValue(100, 100, 5000);
    panel.setAutoExp(true);
    QSignalSpy mode(&panel, &LxCapturePanel::captureModeChanged);
    QSignalSpy gain(&panel, &LxCapturePanel::expGainValueChanged);

    panel.triggerModeButton()->click();
    EXPECT_TRUE(panel.isTriggerMode());
    EXPECT_FALSE(panel.videoModeGroup()->isEnabled());
    EXPECT_TRUE(panel.triggerModeGroup()->isEnabled());
    EXPECT_TRUE(panel.gainSlider()->isEnabled());
    panel.setExpGainValue(200, 0, 0);
    EXPECT_EQ(gain.count(), 1) << "trigger mode sends the gain under automatic exposure too";

    panel.videoModeButton()->click();
    EXPECT_FALSE(panel.isTriggerMode());
    EXPECT_TRUE(panel.videoModeGroup()->isEnabled());
    EXPECT_FALSE(panel.triggerModeGroup()->isEnabled());
    EXPECT_FALSE(panel.gainSlider()->isEnabled());
    panel.setExpGainValue(300, 0, 0);
    EXPECT_EQ(gain.count(), 1);
    ASSERT_EQ(mode.count(), 2);
    EXPECT_FALSE(mode.at(0).first().toBool());
    EXPECT_TRUE(mode.at(1).first().toBool());

    // Disabling the modes disables both groups; enabling brings back the current one.
    panel.enableUI(4, false);
    EXPECT_FALSE(panel.videoModeGroup()->isEnabled() || panel.triggerModeGroup()->isEnabled());
    panel.enableUI(4, true);
    EXPECT_TRUE(panel.videoModeGroup()->isEnabled());
    EXPECT_FALSE(panel.triggerModeGroup()->isEnabled());

    // Whoever enables the exposure controls (a tab switch, a trigger's stop)
    // leaves each as the automatic exposure and the mode have it, shown as
    // soon as its group is.
    struct Row {
        bool autoExp;
        bool trigger;
        bool target, time, gain;
    };
    const Row rows[] = {
        {true, false, true, false, false},
        {true, true, true, false, true},
        {false, false, false, true, true},
        {false, true, false, true, true},
    };
    panel.setExpTimeEditable(true);
    for (const Row& row : rows) {
        panel.setAutoExp(row.autoExp);
        (row.trigger ? panel.triggerModeButton() : panel.videoModeButton())->click();
        for (int kind : {6, 7, 8})
            panel.enableUI(kind, true);
        const QWidget* group = panel.videoModeGroup();
        EXPECT_EQ(panel.targetSlider()->isEnabledTo(group), row.target) << row.autoExp << row.trigger;
        EXPECT_EQ(panel.expTimeSlider()->isEnabledTo(group), row.time) << row.autoExp << row.trigger;
        EXPECT_EQ(panel.expTimeButton()->isEnabledTo(group), row.time) << row.autoExp << row.trigger;
        EXPECT_EQ(panel.gainSlider()->isEnabled(), row.gain) << row.autoExp << row.trigger;
    }
}

TEST_F(TriggerPanel, VideoModeExposureFollowsTheExposurePanelsRules)
{
    LxTriggerPanel panel;
    panel.setExpTimeEditable(true);
    panel.setExpTimeValue(50, 0, 100);
    panel.setExpTimeValue(51, 0, 0);
    EXPECT_EQ(panel.getExpTimeSliderPos(), 50);
    panel.setExpTimeValue(52, 0, 0);
    EXPECT_EQ(panel.getExpTimeSliderPos(), 52);

    panel.setAutoExp(false);
    EXPECT_TRUE(panel.expTimeButton()->isEnabled());
    EXPECT_FALSE(panel.targetSlider()->isEnabled());
    QSignalSpy moved(&panel, &LxCapturePanel::expTimeValueChanged);
    QSignalSpy released(&panel, &LxCapturePanel::expTimeSliderReleased);
    QSignalSpy pressed(&panel, &LxCapturePanel::sliderPressed);
    QSignalSpy target(&panel, &LxCapturePanel::expTgtValueChanged);
    panel.expTimeSlider()->setSliderDown(true);
    panel.expTimeSlider()->setSliderPosition(60);
    panel.expTimeSlider()->setSliderDown(false);
    panel.expTimeSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(moved.count(), 2) << "the drag's position and the page step's";
    EXPECT_EQ(released.count(), 2) << "a page step is its own release";
    EXPECT_EQ(pressed.count(), 0) << "the capture panel keeps the camera's slider hold to itself";
    panel.setExpTgtValue(150, 0, 0);
    EXPECT_EQ(target.count(), 0);
    EXPECT_EQ(panel.targetLabel()->text(), QLatin1String("150"));

    panel.setAutoExp(true);
    EXPECT_FALSE(panel.expTimeButton()->isEnabled());
    EXPECT_TRUE(panel.targetSlider()->isEnabled());
    panel.setExpTgtValue(160, 0, 0);
    EXPECT_EQ(target.count(), 1);

    panel.setExpTimeLabel(61500250);
    EXPECT_EQ(panel.expTimeButton()->text(), QLatin1String("01m01s500.00ms"));
    panel.setExpGainLabel(1234);
    EXPECT_EQ(panel.gainLabel()->text(), QLatin1String("12.3"));
}

// Single through the host reaches the camera; the camera's end resets the
// panel.
TEST_F(HostTriggerPanel, ASingleTriggerReachesTheCameraAndItsEndResetsThePanel)
{
    LxTriggerPanel* panel = openInTriggerMode();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->singleButton()->isEnabled());
    clearCalls();
    QTest::mousePress(panel->singleButton(), Qt::LeftButton);
    QTest::mouseRelease(panel->singleButton(), Qt::LeftButton);
    EXPECT_TRUE(calls().contains(QStringLiteral("Trigger 1"))) << calls().join(", ").toStdString();
    EXPECT_TRUE(panel->singleButton()->isEnabled()) << "left usable to stop";
    EXPECT_FALSE(panel->loopButton()->isEnabled());

    host()->handleEvent(EVENT_TRIGGER_DONE, 0);
    EXPECT_FALSE(panel->isRunning());
    EXPECT_EQ(panel->singleButton()->text(), g_ml->value("IDD_CAMERATRIGGER.si"));
    EXPECT_TRUE(panel->loopButton()->isEnabled());
}

// A software series at the camera's full rate, while this thread is busy
// (five frame periods pass before it looks; the library keeps only its newest
// frame): every frame of the series reaches the host once, the series ends
// and its button is idle again, and later frames are no part of it. A camera
// lost during the next series leaves the buttons idle too.
TEST_F(HostTriggerPanel, ASeriesAtFullRateDeliversEachFrameOnceAndEnds)
{
    LxTriggerPanel* panel = openInTriggerMode();
    ASSERT_NE(panel, nullptr);
    panel->numberBox()->setValue(5);
    auto* camera = static_cast<LxUCamera*>(host()->m_camera);
    panel->sequenceButton()->click();
    ASSERT_TRUE(panel->isRunning());
    EXPECT_EQ(panel->sequenceButton()->text(), g_ml->value("ids_stop"));
    ASSERT_EQ(sim.usbStep(camera->handle(), 5), 0);
    deliver();
    EXPECT_EQ(app.triggered.size(), 5);
    EXPECT_FALSE(panel->isRunning());
    EXPECT_EQ(panel->sequenceButton()->text(), g_ml->value("IDD_CAMERATRIGGER.sq"));
    step(*camera, 3);
    EXPECT_EQ(app.triggered.size(), 5) << "no frame after the series";

    panel->sequenceButton()->click();
    step(*camera, 2);
    ASSERT_TRUE(panel->isRunning());
    ASSERT_EQ(sim.usbInjectError(camera->handle()), 0);
    step(*camera, 1);
    EXPECT_EQ(host()->m_camera, nullptr);
    EXPECT_FALSE(panel->isRunning());
    EXPECT_EQ(panel->sequenceButton()->text(), g_ml->value("IDD_CAMERATRIGGER.sq"));
}

// The host refuses a start outside the trigger-time range and resets the
// panel on the way; the next press starts again instead of stopping.
TEST_F(HostTriggerPanel, ARefusedStartLeavesThePanelReadyToStart)
{
    LxTriggerPanel* panel = openInTriggerMode();
    ASSERT_NE(panel, nullptr);
    stParam& time = host()->m_camera->m_curParam[PARAM_TRIGTIME];
    const int64_t good = time.value;
    time.value = time.maximum + 1;
    QSignalSpy sent(panel, &LxCapturePanel::trigger);
    panel->onBtnSingleClicked();
    EXPECT_FALSE(panel->isRunning());
    EXPECT_EQ(panel->singleButton()->text(), g_ml->value("IDD_CAMERATRIGGER.si"));

    time.value = good;
    panel->onBtnSingleClicked();
    ASSERT_EQ(sent.count(), 3);
    EXPECT_EQ(triggerAt(sent, 2), TRIGGER_SINGLE);
}
