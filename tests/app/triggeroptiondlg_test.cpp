// The trigger options: enabling rules of the I/O page, which fields OK
// writes, the I/O page coming and going, and the show mode.
#include "app/lxsavepanel.h"
#include "app/lxtriggeroptiondlg.h"
#include "tests/base/idtexts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Widgets are found by object name. pressOk goes through the OK button, so the dialog's own accept
// path sets result() and writes the fields.
class TriggerDlgTest : public ::testing::Test {
protected:
    QComboBox* combo(const char* name) { return dlg.findChild<QComboBox*>(name); }
    QSpinBox* spin(const char* name) { return dlg.findChild<QSpinBox*>(name); }
    QString formatText() { return dlg.findChild<QLabel*>("formatLabel")->text(); }
    void pressOk() { dlg.findChild<QPushButton*>("okBtn")->click(); }

    // Enabled state of the widgets that the rules switch, in a fixed order.
    std::vector<bool> switched()
    {
        // Five combos, then five spin boxes; each expected vector in these tests follows this
        // order.
        std::vector<bool> on;
        for (const char* name : {"gpioModeCombo", "inverterCombo", "activationCombo", "outputModeCombo",
                                 "strobeModeCombo"})
            on.push_back(combo(name)->isEnabled());
        for (const char* name : {"debouncerSpin", "triggerDelaySpin", "strobeDelaySpin", "strobeDurationSpin",
                                 "userValueSpin"})
            on.push_back(spin(name)->isEnabled());
        return on;
    }

    IdTexts texts{{"ids_ioctrloc", "ids_ioctrl", "ids_seqopt"}};
    // Each test builds a new dialog, so the cases start from its initial state.
    LxTriggerOptionDlg dlg;
};

TEST_F(TriggerDlgTest, InitialState)
{
    EXPECT_EQ(spin("counterSpin")->value(), 1);
    EXPECT_EQ(spin("debouncerSpin")->value(), 0);
    EXPECT_EQ(combo("inverterCombo")->currentIndex(), 1);
    EXPECT_EQ(combo("lineCombo")->currentIndex(), 0);
    EXPECT_EQ(formatText(), IdTexts::of("ids_ioctrloc"));
    // gpio, inverter, activation, output, strobe mode | debouncer, delay, strobe delay, duration, user
    EXPECT_EQ(switched(), (std::vector<bool>{false, false, true, false, false, true, true, false, false, false}));
    EXPECT_EQ(dlg.size(), dlg.sizeHint());
}

TEST_F(TriggerDlgTest, EnablingRulesFollowLineGpioAndOutputMode)
{
    struct Case {
        const char* what;
        // Indexes of the line, GPIO mode and output mode combos.
        int line, gpio, output;  // -1: leave as it is
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {"GPIO0 as input", 2, 0, -1, {true, false, true, false, false, true, true, false, false, false}},
        {"GPIO0 output, frame trigger", 2, 1, 0, {true, true, false, true, false, false, false, false, false, false}},
        {"GPIO0 output, strobe", 2, 1, 2, {true, true, false, true, true, false, false, true, true, false}},
        {"GPIO0 output, user output", 2, 1, 3, {true, true, false, true, false, false, false, false, false, true}},
        {"back to input", 2, 0, -1, {true, false, true, false, false, true, true, false, false, false}},
        {"isolated output keeps the output mode", 1, -1, -1,
         {false, true, false, true, false, false, false, false, false, true}},
        {"isolated input", 0, -1, -1, {false, false, true, false, false, true, true, false, false, false}},
    };
    // The cases run in order on one dialog, so each starts where the previous one left off. The
    // isolated-output case enables the user value only because an earlier case left the output
    // mode at 3.
    for (const Case& c : cases) {
        combo("lineCombo")->setCurrentIndex(c.line);
        if (c.gpio >= 0)
            combo("gpioModeCombo")->setCurrentIndex(c.gpio);
        if (c.output >= 0)
            combo("outputModeCombo")->setCurrentIndex(c.output);
        EXPECT_EQ(switched(), c.enabled) << c.what;
    }
}

TEST_F(TriggerDlgTest, LineChoiceSetsFormatInverterAndDebouncer)
{
    IOParam io;
    io.debouncerIso = 100;
    io.debouncerGpio0 = 600;
    dlg.setIOParam(io);
    EXPECT_EQ(spin("debouncerSpin")->value(), 100);

    combo("lineCombo")->setCurrentIndex(2);
    EXPECT_EQ(formatText(), "TTL");
    EXPECT_EQ(combo("inverterCombo")->currentIndex(), 0);
    EXPECT_EQ(spin("debouncerSpin")->value(), 600);

    combo("gpioModeCombo")->setCurrentIndex(1);
    combo("lineCombo")->setCurrentIndex(1);
    EXPECT_EQ(spin("debouncerSpin")->value(), 0);
    combo("lineCombo")->setCurrentIndex(2);
    EXPECT_EQ(combo("gpioModeCombo")->currentIndex(), 0) << "GPIO0 comes back as input, as its widgets show";

    combo("lineCombo")->setCurrentIndex(0);
    EXPECT_EQ(formatText(), IdTexts::of("ids_ioctrloc"));
    EXPECT_EQ(combo("inverterCombo")->currentIndex(), 1);
    EXPECT_EQ(spin("debouncerSpin")->value(), 100);
}

TEST_F(TriggerDlgTest, OkWritesTheDebouncerOfTheChosenLineAndKeepsTheRest)
{
    IOParam io;
    // reserved and counterValue are set but not edited, so both must come back unchanged after OK.
    io.reserved = 77;
    io.debouncerIso = 100;
    io.debouncerGpio0 = 600;
    io.counterValue = 5;
    dlg.setIOParam(io);
    combo("lineCombo")->setCurrentIndex(2);
    spin("debouncerSpin")->setValue(1500);
    combo("outputModeCombo")->setCurrentIndex(3);
    combo("pulseSourceCombo")->setCurrentIndex(2);
    spin("triggerDelaySpin")->setValue(15000000);
    pressOk();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    const IOParam got = dlg.ioParam();
    EXPECT_EQ(got.lineSelect, 2);
    EXPECT_EQ(got.debouncerGpio0, 1500);
    EXPECT_EQ(got.debouncerIso, 100);
    EXPECT_EQ(got.reserved, 77);
    EXPECT_EQ(got.outputMode, 3);
    EXPECT_EQ(got.pulseSource, 2);
    EXPECT_EQ(got.triggerDelay, 15000000);
    EXPECT_EQ(got.counterValue, 5);
    EXPECT_EQ(got.outputInverter, 0);

    // The next opening: the line combo is still at GPIO0, so its debouncer shows.
    dlg.setIOParam(got);
    EXPECT_EQ(combo("lineCombo")->currentIndex(), 2);
    EXPECT_EQ(spin("debouncerSpin")->value(), 1500);
}

TEST_F(TriggerDlgTest, SpinBoxesKeepTheirRanges)
{
    IOParam io;
    io.userValue = 500;
    io.counterValue = 0;
    io.triggerDelay = 20000000;
    io.debouncerIso = -3;
    dlg.setIOParam(io);
    // QSpinBox clamps values to its range. 500 becomes 99 and 0 becomes the counter's minimum of
    // 1. 20000000 becomes the delay's maximum of 15000000, and -3 becomes the debouncer's minimum
    // of 0.
    EXPECT_EQ(spin("userValueSpin")->value(), 99);
    EXPECT_EQ(spin("counterSpin")->value(), 1);
    EXPECT_EQ(spin("counterSpin")->maximum(), 1023);
    EXPECT_EQ(spin("triggerDelaySpin")->value(), 15000000);
    EXPECT_EQ(spin("debouncerSpin")->value(), 0);
    EXPECT_EQ(spin("debouncerSpin")->maximum(), 20000);
}

TEST_F(TriggerDlgTest, IOPageOnlyForCamerasWithTriggerLines)
{
    auto* tabs = dlg.findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 2);
    // Removing the I/O page twice leaves the sequence page in place; turning support back on adds
    // the I/O page again as the second tab, holding the line combo.
    dlg.setIOSupp(false);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), IdTexts::of("ids_seqopt"));
    dlg.setIOSupp(false);
    EXPECT_EQ(tabs->count(), 1);
    dlg.setIOSupp(true);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), IdTexts::of("ids_ioctrl"));
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(combo("lineCombo")));
}

TEST_F(TriggerDlgTest, ShowModeEnablesTheSaveRulesOnlyForSaving)
{
    // Only the save mode enables the save rules; triggerShowMode reads back each mode that was
    // set.
    for (eTriggerShowMode mode : {TRIGGER_SHOW_LIVE, TRIGGER_SHOW_NEWTAB, TRIGGER_SHOW_SAVE}) {
        dlg.setTriggerShowMode(mode);
        EXPECT_EQ(dlg.savePanel()->isEnabled(), mode == TRIGGER_SHOW_SAVE) << mode;
        EXPECT_EQ(dlg.triggerShowMode(), mode);
    }
    const auto buttons = dlg.findChildren<QRadioButton*>();
    // The dialog's three radio buttons are the mode buttons in live, new tab, save order, so
    // clicking the second one chooses the new-tab mode.
    ASSERT_EQ(buttons.size(), 3) << "the save rules offer no image/video choice";
    buttons.at(1)->click();
    EXPECT_EQ(dlg.triggerShowMode(), TRIGGER_SHOW_NEWTAB);
    EXPECT_FALSE(dlg.savePanel()->isEnabled());
}

TEST_F(TriggerDlgTest, ResetButtonAsksForACounterReset)
{
    int resets = 0;
    // One click on the reset button emits counterReset exactly once.
    QObject::connect(&dlg, &LxTriggerOptionDlg::counterReset, [&resets] { ++resets; });
    dlg.findChild<QPushButton*>("counterResetBtn")->click();
    EXPECT_EQ(resets, 1);
}

// Like the time-lapse dialog, it is as wide as the folder it shows.
TEST_F(TriggerDlgTest, FolderFieldShowsTheWholeFolder)
{
    SSParam p;
    p.imagePath = QStringLiteral("/home/someone/Pictures/Triggered/Slide 14 series");
    dlg.setParams(p);
    dlg.show();
    QTest::qWait(50);  // nested layouts follow the field's new width through the event loop
    auto* field = dlg.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
    ASSERT_NE(field, nullptr);
    // The field must be at least as wide as the whole path in its own font, so no part of the
    // folder is scrolled out of view.
    EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(p.imagePath));
    EXPECT_EQ(dlg.size(), dlg.sizeHint());
}

}  // namespace
