// The customer capture panel: the timed series checked before it starts and
// stopped whatever its inputs say, its choices kept in the settings store,
// the mirrored focus slider, the light level and the watermark text.
#include "hostfixture.h"

#include "base/clock.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "panels/lxoemcapturepanel_dunmo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

namespace {

// Every settings key the panel stores. Removing them all before each test keeps one test's saved
// choices from changing another's starting values.
const char* const kKeys[] = {"OemCaptureTime",          "OemCaptureNumber",        "OemCaptureTotalTime",
                             "OemCaptureLightComp",     "OemCaptureWatermarkDate", "OemCaptureWatermarkTime",
                             "OemCaptureWatermarkTemp"};

// The panel keeps its choices across runs; every test starts from none.
void forgetStoredChoices()
{
    SettingsStore store;
    for (const char* key : kKeys)
        store.remove(QLatin1String(key));
}

// The panel's inputs by their object names.
template <class T>
T* part(const QObject& panel, const char* name)
{
    // findChild searches all descendants by object name. A missing part records a failure naming
    // it and returns null.
    T* found = panel.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Each test gets no stored choices and a message box replacement that records every text and
// answers with the default button, so refused starts show no dialog.
class CustomerPanel : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        forgetStoredChoices();
        LxMessageBox::setAnswerFunction([this](const QString& text, unsigned, unsigned def) {
            messages << text;
            return def;
        });
    }
    void TearDown() override
    {
        // The answer function and the clock are reset so neither replacement reaches later tests;
        // resetting the clock is harmless for tests that never set one.
        LxMessageBox::setAnswerFunction(nullptr);
        setClock(nullptr);
        CameraTest::TearDown();
    }

    // The span is split over two boxes, and getCapTime reports it in seconds: 2 minutes and 7
    // seconds give 127.
    static void setSpan(const QObject& panel, int minutes, int seconds)
    {
        part<QSpinBox>(panel, "spanMinutes")->setValue(minutes);
        part<QSpinBox>(panel, "spanSeconds")->setValue(seconds);
    }
    static QPushButton* startButton(const QObject& panel) { return part<QPushButton>(panel, "start"); }

    QStringList messages;
};

}  // namespace

TEST_F(CustomerPanel, ASeriesStartsOnlyWithASpanATotalAndLightThatFitsBetweenCaptures)
{
    // A zero span fails in all three modes. In continuous and number modes the compensation must
    // be shorter than the span: 3 s in a 5 s span is refused and 2 s starts. Total-time mode needs
    // a nonzero total but ignores compensation.
    struct Row {
        int minutes, seconds;
        const char* mode;
        int compSeconds;  // 0: no compensation
        int totalMinutes;
        const char* error;  // null: the series starts
    } rows[] = {
        {0, 0, "continuous", 0, 0, "ids_capspanerr"},
        {0, 0, "number", 0, 0, "ids_capspanerr"},
        {0, 0, "totalTime", 0, 30, "ids_capspanerr"},
        {0, 5, "continuous", 3, 0, "ids_capstless"},
        {0, 5, "number", 3, 0, "ids_capstless"},
        {0, 5, "continuous", 2, 0, nullptr},
        {0, 5, "totalTime", 0, 0, "ids_captterr"},
        {0, 5, "totalTime", 3, 1, nullptr},  // no light rule for a total time
        {5, 0, "continuous", 0, 0, nullptr},
    };
    for (const Row& row : rows) {
        // A fresh panel per row, so neither the mode nor the start button's text carries over.
        LxOemCapturePanel_DUNMO panel;
        setSpan(panel, row.minutes, row.seconds);
        part<QRadioButton>(panel, row.mode)->click();
        // Hours are set to 0 so the total comes only from the minutes, and a row with 0 minutes
        // has an empty total.
        part<QSpinBox>(panel, "totalHours")->setValue(0);
        part<QSpinBox>(panel, "totalMinutes")->setValue(row.totalMinutes);
        if (row.compSeconds) {
            part<QCheckBox>(panel, "lightComp")->click();
            part<QSpinBox>(panel, "lightCompSeconds")->setValue(row.compSeconds);
        }
        QSignalSpy start(&panel, &LxCapturePanel::startCapture);
        messages.clear();
        startButton(panel)->click();
        const QString what = QStringLiteral("%1:%2 %3").arg(row.minutes).arg(row.seconds).arg(row.mode);
        // A refused start shows exactly its one message, emits nothing and keeps the start text. A
        // start emits startCapture(true) and turns the button into stop.
        if (row.error) {
            EXPECT_EQ(messages, QStringList(g_ml->value(row.error))) << what.toStdString();
            EXPECT_EQ(start.count(), 0) << what.toStdString();
            EXPECT_EQ(startButton(panel)->text(), g_ml->value("ids_strtdspz"));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << what.toStdString();
            ASSERT_EQ(start.count(), 1) << what.toStdString();
            EXPECT_TRUE(start.first().first().toBool());
            EXPECT_EQ(startButton(panel)->text(), g_ml->value("ids_stopdspz"));
        }
    }
}

TEST_F(CustomerPanel, TheGettersFollowTheChosenEndRuleAndCompensation)
{
    LxOemCapturePanel_DUNMO panel;
    setSpan(panel, 2, 7);
    part<QSpinBox>(panel, "numberBox")->setValue(25);
    part<QSpinBox>(panel, "totalHours")->setValue(3);
    part<QSpinBox>(panel, "totalMinutes")->setValue(15);
    part<QSpinBox>(panel, "lightCompSeconds")->setValue(4);
    // Compensation reads 0 while its checkbox is off, even though its box holds 4.
    EXPECT_EQ(panel.getCapTime(), 127);
    EXPECT_EQ(panel.getLightCompTime(), 0) << "compensation is off";
    // Only the chosen end rule's value is reported: 25 in number mode, and 3 h 15 min as 3*3600 +
    // 15*60 = 11700 s in total-time mode. Continuous mode reports 0 for both, and the boxes of
    // rules not chosen are disabled.
    struct Row {
        const char* mode;
        int number, total;
        bool numberBox, totalBoxes;
    } rows[] = {
        {"number", 25, 0, true, false},
        {"totalTime", 0, 11700, false, true},
        {"continuous", 0, 0, false, false},
    };
    for (const Row& row : rows) {
        part<QRadioButton>(panel, row.mode)->click();
        EXPECT_EQ(panel.getCapNum(), row.number) << row.mode;
        EXPECT_EQ(panel.getCapTotalTime(), row.total) << row.mode;
        EXPECT_EQ(part<QSpinBox>(panel, "numberBox")->isEnabled(), row.numberBox) << row.mode;
        EXPECT_EQ(part<QSpinBox>(panel, "totalHours")->isEnabled(), row.totalBoxes) << row.mode;
        EXPECT_EQ(part<QSpinBox>(panel, "totalMinutes")->isEnabled(), row.totalBoxes) << row.mode;
    }
    auto* comp = part<QCheckBox>(panel, "lightComp");
    EXPECT_FALSE(part<QSpinBox>(panel, "lightCompSeconds")->isEnabled());
    // The seconds box follows the checkbox, and the getter reports its 4 only once compensation is
    // on.
    comp->click();
    EXPECT_TRUE(part<QSpinBox>(panel, "lightCompSeconds")->isEnabled());
    EXPECT_EQ(panel.getLightCompTime(), 4);
}

TEST_F(CustomerPanel, ARunningSeriesLocksTheInputsAndStopsWhateverTheyShow)
{
    LxOemCapturePanel_DUNMO panel;
    panel.enableUI(15, true);
    part<QRadioButton>(panel, "number")->click();
    QSignalSpy start(&panel, &LxCapturePanel::startCapture);
    // A start disables every input except the start button, which now stops the series.
    startButton(panel)->click();
    for (const char* name : {"spanMinutes", "numberBox", "coarseAdd", "focus", "light", "watermarkDate"})
        EXPECT_FALSE(part<QWidget>(panel, name)->isEnabled()) << name;
    EXPECT_TRUE(startButton(panel)->isEnabled());
    EXPECT_NE(panel.findChild<QTimer*>(), nullptr) << "the watermark keeps its moment during a series";

    // Inputs freed while the series runs (the host enabling every panel) must
    // not keep the series from being stopped.
    panel.enableUI(15, true);
    // The span is set to an invalid 0:00 to show that a stop is not validated: the click still
    // emits startCapture(false), shows no message, and restores the start text and the inputs.
    setSpan(panel, 0, 0);
    startButton(panel)->click();
    ASSERT_EQ(start.count(), 2);
    EXPECT_FALSE(start.last().first().toBool());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(startButton(panel)->text(), g_ml->value("ids_strtdspz"));
    EXPECT_TRUE(part<QSpinBox>(panel, "numberBox")->isEnabled());

    // The end of the series reported by the host, and again: nothing more changes.
    setSpan(panel, 1, 0);
    // This click starts a series again and is the third emission. setAutoCapStatus(false) returns
    // the inputs to what enableUI last allowed: enabled after enableUI(15, true) and disabled
    // after enableUI(15, false).
    startButton(panel)->click();
    panel.setAutoCapStatus(false);
    EXPECT_TRUE(part<QWidget>(panel, "spanMinutes")->isEnabled());
    panel.enableUI(15, false);
    panel.setAutoCapStatus(false);
    EXPECT_FALSE(part<QWidget>(panel, "spanMinutes")->isEnabled());
    EXPECT_EQ(start.count(), 3) << "the host's report emits nothing";
}

TEST_F(CustomerPanel, KindFifteenSwitchesTheInputsAndTheRefreshKeepingTheRulesOfModeAndCompensation)
{
    LxOemCapturePanel_DUNMO panel;
    // Total-time mode is chosen first, so when enableUI(15, true) re-enables the panel only its
    // boxes come back. The number and compensation seconds boxes stay disabled.
    part<QRadioButton>(panel, "totalTime")->click();
    panel.enableUI(15, false);
    // No timer exists while the panel is disabled. Enabling creates a running one-second refresh
    // timer.
    EXPECT_EQ(panel.findChild<QTimer*>(), nullptr);
    for (const char* name : {"totalHours", "continuous", "lightComp", "start", "fineReduce"})
        EXPECT_FALSE(part<QWidget>(panel, name)->isEnabled()) << name;
    panel.enableUI(15, true);
    auto* timer = panel.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(part<QWidget>(panel, "totalHours")->isEnabled());
    EXPECT_FALSE(part<QWidget>(panel, "numberBox")->isEnabled());
    EXPECT_FALSE(part<QWidget>(panel, "lightCompSeconds")->isEnabled());
    // Other kinds are handled as on the base capture panel, so kind 0 still enables the snap
    // button.
    panel.enableUI(0, true);
    EXPECT_TRUE(panel.snapButton()->isEnabled()) << "the capture panel's own kinds still work";
}

TEST_F(CustomerPanel, StoredChoicesLoadSpreadOverTheBoxesAndAreStoredAgain)
{
    // A stored span is split into minutes and seconds, so 3725 gives 62 and 5. The total is split
    // into hours and minutes, so 86400 gives 24 and 0. 720000 s would be 200 h, but the hours box
    // stops at 199, so 199*3600 = 716400 is stored back. 5430 s loses its 30 leftover seconds and
    // returns as 5400, and negative values become 0.
    struct Row {
        int span, total;
        int minutes, seconds, hours, totalMinutes;
        int storedSpan, storedTotal;
    } rows[] = {
        {3725, 86400, 62, 5, 24, 0, 3725, 86400},
        {300, 720000, 5, 0, 199, 0, 300, 716400},  // the hours box clamps
        {59999, 5430, 999, 59, 1, 30, 59999, 5400},  // seconds below a minute are dropped
        {-20, -1, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        // Keys not set here show the panel's defaults, number 10 and compensation 3.
        forgetStoredChoices();
        {
            SettingsStore store;
            store.setValue(QStringLiteral("OemCaptureTime"), row.span);
            store.setValue(QStringLiteral("OemCaptureTotalTime"), row.total);
            store.setValue(QStringLiteral("OemCaptureWatermarkTime"), true);
        }
        {
            // The store is read again only after this scope has destroyed the panel.
            LxOemCapturePanel_DUNMO panel;
            EXPECT_EQ(part<QSpinBox>(panel, "spanMinutes")->value(), row.minutes) << row.span;
            EXPECT_EQ(part<QSpinBox>(panel, "spanSeconds")->value(), row.seconds) << row.span;
            EXPECT_EQ(part<QSpinBox>(panel, "totalHours")->value(), row.hours) << row.total;
            EXPECT_EQ(part<QSpinBox>(panel, "totalMinutes")->value(), row.totalMinutes) << row.total;
            EXPECT_EQ(part<QSpinBox>(panel, "numberBox")->value(), 10);
            EXPECT_EQ(part<QSpinBox>(panel, "lightCompSeconds")->value(), 3);
            EXPECT_TRUE(part<QCheckBox>(panel, "watermarkTime")->isChecked());
            EXPECT_FALSE(part<QCheckBox>(panel, "watermarkDate")->isChecked());
            EXPECT_TRUE(part<QRadioButton>(panel, "continuous")->isChecked()) << "the mode is not stored";
            part<QSpinBox>(panel, "numberBox")->setValue(42);
        }
        SettingsStore store;
        EXPECT_EQ(store.value(QStringLiteral("OemCaptureTime")).toInt(), row.storedSpan) << row.span;
        EXPECT_EQ(store.value(QStringLiteral("OemCaptureTotalTime")).toInt(), row.storedTotal) << row.total;
        EXPECT_EQ(store.value(QStringLiteral("OemCaptureNumber")).toInt(), 42);
        EXPECT_EQ(store.value(QStringLiteral("OemCaptureLightComp")).toInt(), 3);
        EXPECT_TRUE(store.value(QStringLiteral("OemCaptureWatermarkTime")).toBool());
        EXPECT_FALSE(store.value(QStringLiteral("OemCaptureWatermarkDate")).toBool());
    }
}

// The slider is upside down: its top is the motor's maximum. A range that does
// not start at 0 must mirror within itself, or the motor would be sent outside it.
TEST_F(CustomerPanel, FocusStepsAndReleasesSendTheMirroredPositionWithinTheRange)
{
    // The slider shows minimum + maximum − value. Coarse buttons move it by 10 and fine ones by 2,
    // clamped at its ends, and the mirrored result is sent. In 0..100, 50 shows 50, coarseAdd
    // makes 60 and 40 is sent; 4 shows 96, coarseAdd stops at 100 and 0 is sent. In 100..200, 150
    // plus 2 makes 152 and 148 is sent.
    struct Row {
        int value, minimum, maximum;
        const char* button;
        int sent;
    } rows[] = {
        {4, 0, 100, "coarseAdd", 0},  // 4 steps below the top: clamped, not beyond
        {50, 0, 100, "coarseAdd", 40},
        {50, 0, 100, "coarseReduce", 60},
        {50, 0, 100, "fineAdd", 48},
        {99, 0, 100, "fineReduce", 100},
        {150, 100, 200, "fineAdd", 148},
        {120, 100, 200, "coarseReduce", 130},
    };
    for (const Row& row : rows) {
        LxOemCapturePanel_DUNMO panel;
        panel.setFocusValue(row.value, row.minimum, row.maximum);
        QSignalSpy sent(&panel, &LxCapturePanel::focusValueChanged);
        part<QPushButton>(panel, row.button)->click();
        ASSERT_EQ(sent.count(), 1) << row.button << " " << row.value;
        EXPECT_EQ(sent.first().first().toInt(), row.sent) << row.button << " " << row.value;
    }

    LxOemCapturePanel_DUNMO panel;
    panel.setFocusValue(30, 0, 100);
    auto* slider = part<QSlider>(panel, "focus");
    // 30 in 0..100 shows as 70. Releasing at 25 sends 100 − 25 = 75, and only the release sends.
    EXPECT_EQ(slider->value(), 70);
    QSignalSpy sent(&panel, &LxCapturePanel::focusValueChanged);
    slider->setSliderDown(true);
    slider->setSliderPosition(20);
    slider->setSliderPosition(25);
    EXPECT_EQ(sent.count(), 0) << "dragging sends nothing";
    slider->setSliderDown(false);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.first().first().toInt(), 75);
}

TEST_F(CustomerPanel, TheFocusEndsShowTheRangeAndTheLightLevelFollowsTheHostAndTheUser)
{
    LxOemCapturePanel_DUNMO panel;
    // The end labels show the range's own numbers, not 0 and 100.
    panel.setFocusValue(120, 100, 200);
    QStringList labels;
    for (const QLabel* label : panel.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("200"));
    EXPECT_TRUE(labels.contains("100"));

    QSignalSpy light(&panel, &LxCapturePanel::lightValueChanged);
    auto* slider = part<QSlider>(panel, "light");
    panel.setLightSourceValue(5, 0, 10);
    // A maximum of 0 leaves the earlier maximum of 10 while the value still becomes 7, and neither
    // host call emits lightValueChanged.
    panel.setLightSourceValue(7, 0, 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 7);
    EXPECT_EQ(light.count(), 0) << "the host's values are not sent back";
    slider->setSliderDown(true);
    slider->setSliderPosition(9);
    // Only the release sends the user's level, and a label then shows it.
    slider->setSliderDown(false);
    ASSERT_EQ(light.count(), 1);
    EXPECT_EQ(light.first().first().toInt(), 9);
    labels.clear();
    for (const QLabel* label : panel.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("9"));
}

TEST_F(CustomerPanel, TheWatermarkJoinsTheChosenPartsAndIsSentOnEveryTick)
{
    // A fixed clock makes the watermark text predictable; TearDown restores the real one.
    setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(17, 6, 7)); });
    struct Row {
        bool date, time;
        const char* text;
    } rows[] = {
        {false, false, ""},
        {true, false, "2026.03.04"},
        {false, true, "17:06:07"},
        {true, true, "2026.03.04 17:06:07"},
    };
    for (const Row& row : rows) {
        LxOemCapturePanel_DUNMO panel;
        part<QCheckBox>(panel, "watermarkDate")->setChecked(row.date);
        part<QCheckBox>(panel, "watermarkTime")->setChecked(row.time);
        // The checkboxes are set before enableUI creates the refresh timer. Each tick emits
        // showWatermark with the chosen parts joined by one space, or an empty text when none is
        // chosen.
        panel.enableUI(15, true);
        QSignalSpy watermark(&panel, &LxCapturePanel::showWatermark);
        auto* timer = panel.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        for (int tick = 0; tick < 2; ++tick) {
            QTimerEvent event(timer->timerId());
            // A QTimerEvent carrying the timer's id makes it fire at once, without waiting a
            // second.
            QCoreApplication::sendEvent(timer, &event);
        }
        ASSERT_EQ(watermark.count(), 2) << row.text;
        EXPECT_EQ(watermark.last().first().toString(), QLatin1String(row.text));
    }
}

using HostCustomerPanel = HostTest;

// Our organisation builds no customer panel into the host; a panel whose
// parent is the host still reads the open camera's temperature through it.
TEST_F(HostCustomerPanel, TheTemperatureOfTheWatermarkComesFromTheHostsCamera)
{
    // The stored choices are cleared by hand because this fixture is HostTest, not CustomerPanel.
    forgetStoredChoices();
    LxOemCapturePanel_DUNMO panel(host());
    QSignalSpy watermark(&panel, &LxCapturePanel::showWatermark);
    // Checking the temperature box emits a watermark at once.
    part<QCheckBox>(panel, "watermarkTemp")->click();
    EXPECT_EQ(watermark.last().first().toString(), QString()) << "no camera, no temperature";
    ASSERT_NE(openModel("SC6200TC"), nullptr);
    const QString expected = host()->m_camera->tempInfo(false);
    ASSERT_FALSE(expected.isEmpty());
    // The box is cleared and checked again after the camera opens, so the watermark is rebuilt
    // with the text tempInfo(false) gives for the host's camera.
    part<QCheckBox>(panel, "watermarkTemp")->click();
    part<QCheckBox>(panel, "watermarkTemp")->click();
    EXPECT_EQ(watermark.last().first().toString(), expected);
}
