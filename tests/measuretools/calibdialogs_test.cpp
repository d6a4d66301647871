// The calibration, calibration-edit, resolution and scale-bar dialogs: what
// they compute from the typed text, what they refuse with a message and
// keep open, and what they report when they close.
#include "base/lxmessagebox.h"
#include "measuretools/lxcalibeditdlg.h"
#include "measuretools/lxcalibrationdlg.h"
#include "measuretools/lxreadcalibdlg.h"
#include "measuretools/lxscalebardlg.h"
#include "tests/base/idtexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A full-width digit one, for checking that typed text reads as the ASCII digit.
const QString kFullWidthOne = QString(QChar(0xFF11));
// Full-width two, full stop and five.
const QString kFullWidthTwoPointFive = QString(QChar(0xFF12)) + QChar(0xFF0E) + QChar(0xFF15);

class CalibDialogTest : public ::testing::Test {
protected:
    CalibDialogTest()
        : texts({"ids_ok", "ids_cancel", "ids_apply", "ids_calibrate", "ids_beilv", "ids_res", "ids_unit",
                 "ids_edit", "ids_inputv", "ids_customize", "ids_scalebar", "IDD_CALIBRATE.ac",
                 "IDD_CALIBRATE.pi", "IDD_CALIBRATE.pm", "ids_nm", "ids_um", "ids_abbrum", "ids_mm", "ids_cm",
                 "ids_m", "ids_in"})
    {
        // Adds a format text for the duplicate-name message, so refusals read "exists: <name>".
        texts.table().insert("ids_calibratedlgmagnificationexists", "exists: %s", false);
        // Every message box is recorded instead of shown. Each must offer only OK, with OK as the
        // default. Answering OK lets the dialog carry on, staying open on a refusal.
        LxMessageBox::setAnswerFunction([this](const QString& text, unsigned buttons, unsigned def) {
            messages.append(text);
            EXPECT_EQ(buttons, unsigned(MSG_OK));
            EXPECT_EQ(def, unsigned(MSG_OK));
            return unsigned(MSG_OK);
        });
    }
    ~CalibDialogTest() override { LxMessageBox::setAnswerFunction(nullptr); }

    // Matches buttons by caption. A null result is how the tests find that an Apply button is
    // absent.
    static QPushButton* button(QWidget& dialog, const char* id)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == IdTexts::of(id))
                return b;
        return nullptr;
    }
    // The dialog's own fields, in the order they stand (not the combo
    // boxes' inner edits).
    static QList<QLineEdit*> fields(QWidget& dialog)
    {
        // An editable QComboBox holds its own QLineEdit child; the parent check drops those,
        // leaving the dialog's fields in findChildren order.
        QList<QLineEdit*> own;
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
            if (!qobject_cast<QComboBox*>(edit->parent()))
                own << edit;
        return own;
    }
    static QList<QComboBox*> boxes(QWidget& dialog) { return dialog.findChildren<QComboBox*>(); }

    IdTexts texts;
    QStringList messages;
};

// The calibration dialog, its fields by role, and what it reported.
class CalibrationDialogTest : public CalibDialogTest {
protected:
    // Deletes any earlier dialog first. QPointer makes that a no-op once a dialog has deleted
    // itself. The completion and apply signals are gathered into lists. The widgets are picked by
    // position: combo 0 is the magnification, combo 1 the unit, and fields 0, 1 and 2 are the
    // typed length, the pixel length and the resolution.
    LxCalibrationDlg* open(const QList<Calibration>& existing, bool withApply = false)
    {
        delete dialog.data();
        dialog = new LxCalibrationDlg(existing, withApply, nullptr);
        QObject::connect(dialog, &LxCalibrationDlg::calibrationComplete,
                         [this](Calibration c) { completed.append(c); });
        QObject::connect(dialog, &LxCalibrationDlg::calibrationApply, [this](double r) { applied.append(r); });
        magnify = boxes(*dialog).at(0);
        unit = boxes(*dialog).at(1);
        actual = fields(*dialog).at(0);
        pixels = fields(*dialog).at(1);
        resolution = fields(*dialog).at(2);
        ok = button(*dialog, "ids_ok");
        return dialog;
    }
    void TearDown() override
    {
        // Removes a dialog still open at the end; a self-deleted one is already null here.
        delete dialog.data();
    }
    // Runs pending deleteLater calls, so a dialog that closed itself is gone before its QPointer
    // is checked.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QPointer<LxCalibrationDlg> dialog;
    QComboBox* magnify = nullptr;
    QComboBox* unit = nullptr;
    QLineEdit* actual = nullptr;
    QLineEdit* pixels = nullptr;
    QLineEdit* resolution = nullptr;
    QPushButton* ok = nullptr;
    QList<Calibration> completed;
    QList<double> applied;
};

TEST_F(CalibrationDialogTest, ResolutionFollowsTheDrawnAndTypedLengthInEachUnit)
{
    // The resolution is pixels per metre. Examples: 100 px over 1 mm is 100 / 0.001 = 100000; 254
    // px over 1 in (0.0254 m) is 10000; 50 px over 2 nm is 2.5e10; 50 px over 0.5 m is 100; 40 px
    // over -2 mm is -20000.
    const struct {
        double drawn;
        QString typed;
        int unitIndex;
        const char* shown;
    } cases[] = {
        {100, "1", 2, "100000.00"},         // millimetre
        {254, "1", 5, "10000.00"},          // inch
        {100, kFullWidthOne, 2, "100000.00"},
        {50, "2", 0, "25000000000.00"},     // nanometre
        {50, "2", 1, "25000000.00"},        // micrometre
        {50, "2", 3, "2500.00"},            // centimetre
        {50, "0.5", 4, "100.00"},           // metre
        {40, "-2", 2, "-20000.00"},         // a negative result can be taken
    };
    for (const auto& c : cases) {
        open({});
        dialog->onLengthChanged(c.drawn);
        unit->setCurrentIndex(c.unitIndex);
        magnify->setEditText("10X");
        actual->setText(c.typed);
        EXPECT_EQ(resolution->text(), c.shown) << c.drawn << " " << c.typed.toStdString();
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        ASSERT_EQ(completed.size(), 1);
        EXPECT_EQ(completed.first().name, "10X");
        EXPECT_EQ(QString::number(completed.first().resolution, 'f', 2), c.shown);
        // The stored unit is the combo index plus one, so millimetre at index 2 stores 3.
        EXPECT_EQ(completed.first().unit, c.unitIndex + 1);
        completed.clear();
        flushDeletes();
        EXPECT_TRUE(dialog.isNull()) << "an accepted dialog deletes itself";
    }
}

TEST_F(CalibrationDialogTest, StartsEmptyWithOkEnabledAndUnitsWithABlank)
{
    open({});
    EXPECT_EQ(dialog->windowTitle(), IdTexts::of("ids_calibrate"));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // Five magnification entries, none chosen, so the name starts empty.
    EXPECT_EQ(magnify->count(), 5);
    EXPECT_EQ(magnify->currentIndex(), -1);
    EXPECT_TRUE(magnify->currentText().isEmpty());
    // Unit labels join the unit text and its abbreviation in brackets with a space; inch uses a
    // literal "(in)".
    EXPECT_EQ(unit->itemText(1), IdTexts::of("ids_um") + " (" + IdTexts::of("ids_abbrum") + ")");
    EXPECT_EQ(unit->itemText(5), IdTexts::of("ids_in") + " (in)");
    // The pixel and resolution fields are filled by the dialog and are disabled for typing.
    EXPECT_FALSE(pixels->isEnabled());
    EXPECT_FALSE(resolution->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(button(*dialog, "ids_apply"), nullptr);

    // OK before anything was typed accepts an empty name: nothing to add.
    ok->click();
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed.first().name.isEmpty());
}

TEST_F(CalibrationDialogTest, OkNeedsALengthANameAndAFiniteResolution)
{
    open({});
    dialog->onLengthChanged(100);
    const struct {
        const char* name;
        const char* typed;
        bool enabled;
    } cases[] = {
        {"10X", "1", true},  {"10X", "", false},  {"", "1", false},
        {"10X", "0", false},  // infinite
        {"10X", "abc", false},  // reads as 0, so infinite too
        {"10X", "-0.5", true},
    };
    for (const auto& c : cases) {
        magnify->setEditText(c.name);
        actual->setText(c.typed);
        EXPECT_EQ(ok->isEnabled(), c.enabled) << c.name << " / " << c.typed;
    }

    // With no line drawn yet, 0 / 0 is no number at all.
    open({});
    magnify->setEditText("10X");
    actual->setText("0");
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(CalibrationDialogTest, UnitChangesRescaleOnlyATypedLength)
{
    open({});
    dialog->onLengthChanged(100);
    // Switching units with no typed length leaves the resolution blank.
    unit->setCurrentIndex(2);
    unit->setCurrentIndex(1);
    EXPECT_TRUE(resolution->text().isEmpty()) << "nothing typed, nothing computed";

    unit->setCurrentIndex(2);
    actual->setText("1");
    EXPECT_EQ(resolution->text(), "100000.00");
    // The typed 1 is now read in µm: 100 / 1e-6 = 1e8.
    unit->setCurrentIndex(1);
    EXPECT_EQ(resolution->text(), "100000000.00");
    actual->clear();
    EXPECT_TRUE(resolution->text().isEmpty());
}

TEST_F(CalibrationDialogTest, ANewLineLengthRecomputesFromTheTypedText)
{
    open({});
    magnify->setEditText("20X");
    dialog->onLengthChanged(100);
    EXPECT_EQ(pixels->text(), "100.00");
    unit->setCurrentIndex(2);
    actual->setText("2");
    EXPECT_EQ(resolution->text(), "50000.00");

    // The pixel field shows two decimals: 100 + 1e-6 shows "100.00" and 100.5 + 1e-7 shows
    // "100.50". At 300 px the kept "2" mm gives 300 / 0.002 = 150000.
    dialog->onLengthChanged(100 + 1e-6);
    EXPECT_EQ(pixels->text(), "100.00");
    dialog->onLengthChanged(100.5 + 1e-7);
    EXPECT_EQ(pixels->text(), "100.50");
    dialog->onLengthChanged(300);
    EXPECT_EQ(pixels->text(), "300.00");
    EXPECT_EQ(actual->text(), "2");
    EXPECT_EQ(resolution->text(), "150000.00");
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(CalibrationDialogTest, ARepeatedNameIsRefusedCaseSensitively)
{
    // Each record is {name, resolution, unit}. "10X" is taken, so OK shows a message, completes
    // nothing and keeps the input. "10x" differs in case only and is accepted.
    open({{"4X", 1000, 3}, {"10X", 2000, 3}});
    dialog->onLengthChanged(100);
    actual->setText("1");
    magnify->setEditText("10X");
    ok->click();
    EXPECT_EQ(messages, QStringList{"exists: 10X"});
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_EQ(magnify->currentText(), "10X") << "the input stays as it was";

    magnify->setEditText("10x");
    ok->click();
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first().name, "10x");
}

TEST_F(CalibrationDialogTest, EveryOtherCloseReportsNoCalibrationOnce)
{
    // Three close paths: Cancel, Escape and the window close. Each must emit exactly one
    // completion with an empty name, resolution 1.0 and unit 0, and the dialog must delete itself.
    const std::function<void(LxCalibrationDlg&)> closers[] = {
        [](LxCalibrationDlg& d) { button(d, "ids_cancel")->click(); },
        [](LxCalibrationDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](LxCalibrationDlg& d) { d.close(); },
    };
    for (const auto& close : closers) {
        open({});
        dialog->show();
        magnify->setEditText("40X");
        dialog->onLengthChanged(10);
        actual->setText("1");
        close(*dialog);
        flushDeletes();
        ASSERT_EQ(completed.size(), 1);
        EXPECT_TRUE(completed.first().name.isEmpty());
        EXPECT_EQ(completed.first().resolution, 1.0);
        EXPECT_EQ(completed.first().unit, 0);
        EXPECT_TRUE(dialog.isNull());
        completed.clear();
    }
}

TEST_F(CalibrationDialogTest, ApplySendsTheResolutionSoFarAndStaysOpen)
{
    // The first Apply, before any input, sends 0.0. The second, after 100 px over 1 mm, sends
    // 100000. Neither closes the dialog or emits a completion.
    open({}, true);
    QPushButton* apply = button(*dialog, "ids_apply");
    ASSERT_NE(apply, nullptr);
    apply->click();
    dialog->onLengthChanged(100);
    unit->setCurrentIndex(2);
    actual->setText("1");
    apply->click();
    EXPECT_EQ(applied, (QList<double>{0.0, 100000.0}));
    EXPECT_TRUE(completed.isEmpty());
}

TEST_F(CalibDialogTest, EditDialogShowsTheRecordAndReturnsTheEdits)
{
    // The record's unit 2 shows as combo index 1 (unit minus one). This dialog's unit labels have
    // no space before the bracket.
    const QList<Calibration> all = {{"10X", 2500000, 2}, {"20X", 5000000, 3}};
    LxCalibEditDlg dialog(all.at(0), all, nullptr);
    EXPECT_EQ(dialog.windowTitle(), IdTexts::of("ids_edit"));
    QComboBox* magnify = boxes(dialog).at(0);
    QComboBox* unit = boxes(dialog).at(1);
    QLineEdit* resolution = fields(dialog).at(0);
    EXPECT_EQ(magnify->currentText(), "10X");
    EXPECT_EQ(magnify->count(), 5);
    EXPECT_EQ(resolution->text(), "2500000.00");
    EXPECT_EQ(unit->currentIndex(), 1);
    EXPECT_EQ(unit->itemText(2), IdTexts::of("ids_mm") + "(mm)");
    EXPECT_FALSE(button(dialog, "ids_cancel")->autoDefault());

    // Keeping the name while changing the resolution is no duplicate.
    resolution->setText(QString(QChar(0xFF13)) + "000");
    unit->setCurrentIndex(4);
    button(dialog, "ids_ok")->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const Calibration edited = dialog.getCalibration();
    EXPECT_EQ(edited.name, "10X");
    EXPECT_EQ(edited.resolution, 3000.0) << "a full-width digit reads as ASCII";
    EXPECT_EQ(edited.unit, 5);
}

TEST_F(CalibDialogTest, EditDialogRefusesBadInputAndTakenNames)
{
    const QList<Calibration> all = {{"10X", 2500000, 2}, {"20X", 5000000, 3}};
    const struct {
        const char* name;
        const char* resolution;
        const char* message;
    } cases[] = {
        {"10X", "0", "[ids_inputv]"},  {"10X", "-5", "[ids_inputv]"}, {"10X", "abc", "[ids_inputv]"},
        {"10X", "", "[ids_inputv]"},   {"10X", "inf", "[ids_inputv]"}, {"", "100", "[ids_inputv]"},
        {"20X", "100", "exists: 20X"},
    };
    for (const auto& c : cases) {
        LxCalibEditDlg dialog(all.at(0), all, nullptr);
        boxes(dialog).at(0)->setEditText(c.name);
        fields(dialog).at(0)->setText(c.resolution);
        messages.clear();
        dialog.onAccept();
        EXPECT_EQ(messages, QStringList{c.message}) << c.name << " / " << c.resolution;
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(fields(dialog).at(0)->text(), c.resolution) << "the input stays";
    }
}

TEST_F(CalibDialogTest, ResolutionDialogOffersCustomAndStoredValues)
{
    // The arguments are the stored calibrations and the current resolution. Item 0 is Custom, then
    // one item per stored name, 3 in all. The current 777.125 is shown to two decimals.
    LxReadCalibDlg dialog({{"10X", 1234.5, 3}, {"20X", 2469, 3}}, 777.125, nullptr);
    EXPECT_EQ(dialog.windowTitle(), IdTexts::of("ids_res"));
    QComboBox* magnify = boxes(dialog).at(0);
    QLineEdit* resolution = fields(dialog).at(0);
    EXPECT_EQ(magnify->itemText(0), IdTexts::of("ids_customize"));
    EXPECT_EQ(magnify->count(), 3);
    EXPECT_EQ(resolution->text(), "777.13");
    EXPECT_TRUE(resolution->isEnabled());

    // Picking a stored entry shows its resolution, locks the field and makes resolution() return
    // it.
    magnify->setCurrentIndex(2);
    EXPECT_EQ(resolution->text(), "2469.00");
    EXPECT_FALSE(resolution->isEnabled());
    EXPECT_EQ(dialog.resolution(), 2469.0);
    magnify->setCurrentIndex(0);
    EXPECT_EQ(resolution->text(), "2469.00") << "custom starts from the calibration chosen last";
    EXPECT_TRUE(resolution->isEnabled());

    // A non-number, a negative value and NaN are refused. A resolution of 0 is accepted here,
    // unlike in the edit dialog.
    for (const char* refused : {"abc", "-1", "nan"}) {
        resolution->setText(refused);
        messages.clear();
        dialog.onAccept();
        EXPECT_EQ(messages, QStringList{"[ids_inputv]"}) << refused;
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    resolution->setText("0");
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.resolution(), 0.0);

    // Starting from 0 and picking stored item 1 accepts that record's 1234.5.
    LxReadCalibDlg stored({{"10X", 1234.5, 3}}, 0, nullptr);
    boxes(stored).at(0)->setCurrentIndex(1);
    stored.onAccept();
    EXPECT_EQ(stored.result(), QDialog::Accepted);
    EXPECT_EQ(stored.resolution(), 1234.5);
}

TEST_F(CalibDialogTest, ScaleBarUnitListOnlyWhenCalibrated)
{
    // Uncalibrated: no unit combo, only a label with the pixel text, and getUnit gives 0 though 3
    // was passed.
    LxScaleBarDlg plain(false, 3, nullptr);
    EXPECT_EQ(plain.windowTitle(), IdTexts::of("ids_scalebar"));
    EXPECT_TRUE(boxes(plain).isEmpty());
    QLabel* pixels = plain.findChild<QLabel*>();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->text(), IdTexts::of("IDD_CALIBRATE.pi"));
    EXPECT_EQ(plain.getUnit(), 0);

    // Calibrated: seven entries, pixels then the six units. The passed index 3 is selected, and
    // getUnit follows the current index.
    LxScaleBarDlg calibrated(true, 3, nullptr);
    ASSERT_EQ(boxes(calibrated).size(), 1);
    QComboBox* unit = boxes(calibrated).first();
    EXPECT_EQ(unit->count(), 7);
    EXPECT_EQ(unit->itemText(0), IdTexts::of("IDD_CALIBRATE.pi"));
    EXPECT_EQ(unit->itemText(3), IdTexts::of("ids_mm") + "(mm)");
    EXPECT_EQ(calibrated.getUnit(), 3);
    unit->setCurrentIndex(6);
    EXPECT_EQ(calibrated.getUnit(), 6);
}

TEST_F(CalibDialogTest, ScaleBarAcceptsOnlyAPositiveLengthOnPress)
{
    // getLength parses the text as a float, so the full-width "2.5" gives 2.5. Zero, negative,
    // unreadable and empty text are refused, and so is 1e-40, though getLength returns it.
    const struct {
        QString typed;
        float length;
        bool accepted;
    } cases[] = {
        {kFullWidthTwoPointFive, 2.5f, true}, {"100", 100.f, true}, {"0", 0.f, false},
        {"-1", -1.f, false},                  {"abc", 0.f, false},  {"", 0.f, false},
        {"1e-40", 1e-40f, false},  // below the smallest normal float
    };
    for (const auto& c : cases) {
        LxScaleBarDlg dialog(true, 2, nullptr);
        fields(dialog).at(0)->setText(c.typed);
        EXPECT_EQ(dialog.getLength(), c.length) << c.typed.toStdString();
        messages.clear();
        // The check runs on the mouse press on OK; no click or release is sent.
        QTest::mousePress(button(dialog, "ids_ok"), Qt::LeftButton);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.typed.toStdString();
        EXPECT_EQ(messages.isEmpty(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(messages, QStringList{"[ids_inputv]"});
        }
    }

    LxScaleBarDlg infinite(false, 0, nullptr);
    fields(infinite).at(0)->setText("inf");
    infinite.onAccept();
    EXPECT_NE(infinite.result(), QDialog::Accepted);

    LxScaleBarDlg cancelled(false, 0, nullptr);
    fields(cancelled).at(0)->setText("5");
    // Presetting the result to -1 shows that the press on Cancel itself sets Rejected.
    cancelled.setResult(-1);
    QTest::mousePress(button(cancelled, "ids_cancel"), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

}  // namespace
