// The exposure-time dialog: the exact time texts, the unit boxes the maximum
// calls for, the current time in them, and what OK takes, refuses and keeps.
#include "panels/lxexptimeeditdialog.h"

#include "base/lxmessagebox.h"
#include "tests/base/idtexts.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Object names of the four unit boxes, indexed by unit from hours (0) to milliseconds (3), the
// same numbering the layout and value cases use.
const char* const kBoxNames[] = {"hourBox", "minuteBox", "secondBox", "msBox"};

// Each test gets its own texts for the dialog's ids, and a message-box hook that records instead
// of showing.
class ExpTimeEditDialogTest : public ::testing::Test {
protected:
    ExpTimeEditDialogTest()
    {
        // The warning's format, with its two %s filled by the range limits, so a refused entry
        // reads, for example, "out of range 0.10ms to 05s00ms".
        texts.table().insert(QStringLiteral("ids_exptimeoutofrange"), QStringLiteral("out of range %s to %s"),
                             false);
        // Every box the dialog raises is stored in messages and answered OK; a box offering
        // anything but a lone OK as default fails the test.
        LxMessageBox::setAnswerFunction([this](const QString& text, unsigned buttons, unsigned defaultButton) {
            messages << text;
            EXPECT_EQ(buttons, MSG_OK);
            EXPECT_EQ(defaultButton, MSG_OK);
            return MSG_OK;
        });
    }
    // The hook captures this, so it is removed before the fixture dies; a later box would
    // otherwise write into a destroyed list.
    ~ExpTimeEditDialogTest() override
    {
        LxMessageBox::setAnswerFunction(nullptr);
        // The binary's shared text table comes back for the host tests.
        g_ml = m_shared;
    }

    // Typed as QAbstractSpinBox because the three whole-unit boxes are QSpinBox while msBox is a
    // QDoubleSpinBox; returns null when no child has the name.
    static QAbstractSpinBox* box(const LxExpTimeEditDialog& dlg, const char* name)
    {
        return dlg.findChild<QAbstractSpinBox*>(QLatin1String(name));
    }
    static QPushButton* button(const LxExpTimeEditDialog& dlg, const char* name)
    {
        return dlg.findChild<QPushButton*>(QLatin1String(name));
    }
    // Exact match against every label, used for the range text and the "ids_range:" caption.
    static bool hasLabel(const LxExpTimeEditDialog& dlg, const QString& text)
    {
        for (QLabel* label : dlg.findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }

    // Members are built in declaration order, so this reads g_ml before texts is constructed, and
    // the destructor puts that table back.
    MapLoader* m_shared = g_ml;
    IdTexts texts{{"ids_expti", "ids_range", "ids_cancel", "ids_ok"}};
    QStringList messages;
};

// Fixed size: minimum and maximum both equal the size hint.
TEST_F(ExpTimeEditDialogTest, WindowCaptionAndButtons)
{
    LxExpTimeEditDialog dlg(1000, 100, 5000000, false, nullptr);
    EXPECT_EQ(dlg.windowTitle(), IdTexts::of("ids_expti"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(hasLabel(dlg, IdTexts::of("ids_range") + ':'));
    EXPECT_EQ(dlg.minimumSize(), dlg.sizeHint());
    EXPECT_EQ(dlg.maximumSize(), dlg.sizeHint());

    QPushButton* cancel = button(dlg, "cancelBtn");
    QPushButton* ok = button(dlg, "okBtn");
    ASSERT_TRUE(cancel && ok);
    EXPECT_EQ(cancel->text(), IdTexts::of("ids_cancel"));
    EXPECT_EQ(ok->text(), IdTexts::of("ids_ok"));
    EXPECT_FALSE(cancel->autoDefault()) << "Enter in a box must not cancel";
    dlg.show();
    // Positions exist only after show() lets the layout run, so the order check comes last.
    EXPECT_LT(cancel->x(), ok->x());
}

// time is in microseconds, or in milliseconds when msUnits is set: 1000 reads "01ms" in the first
// unit and "01s00ms" in the second.
struct ExactCase {
    qint64 time;
    bool msUnits;
    const char* text;
};

class ExpTimeExact : public ExpTimeEditDialogTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExpTimeExact, WritesTheLargestUnitDownToMilliseconds)
{
    const ExactCase& c = GetParam();
    // Zero value and range: only the formatter is used. Below a second hundredths of a millisecond
    // stay (2500250 µs gives 02s and 500.25ms); above a minute they go.
    LxExpTimeEditDialog dlg(0, 0, 0, c.msUnits, nullptr);
    EXPECT_EQ(dlg.getExactTime(static_cast<unsigned>(c.time)), QLatin1String(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Times, ExpTimeExact,
    ::testing::Values(ExactCase{0, false, "00ms"}, ExactCase{50, false, "0.05ms"}, ExactCase{1000, false, "01ms"},
                      ExactCase{1500, false, "1.50ms"}, ExactCase{1000000, false, "01s00ms"},
                      ExactCase{2500250, false, "02s500.25ms"}, ExactCase{5000000, false, "05s00ms"},
                      ExactCase{61000000, false, "01m01s00ms"}, ExactCase{3600000000, false, "01h00m00s00ms"},
                      // Above a second or minute the microseconds are dropped.
                      ExactCase{61000250, false, "01m01s00ms"}, ExactCase{3723004500, false, "01h02m03s04ms"},
                      ExactCase{1000, true, "01s00ms"},
                      // In microseconds beyond 32 bits: must not wrap to 11m45s.
                      ExactCase{5000000, true, "01h23m20s00ms"}));

// range is the expected text of the label showing the limits as "[minimum,maximum]".
struct LayoutCase {
    long minimum;
    long maximum;
    std::vector<int> shown;  // units from hours (0) to milliseconds (3), in layout order
    bool columns;            // box over caption, else caption beside box
    const char* range;
};

class ExpTimeLayout : public ExpTimeEditDialogTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ExpTimeLayout, ShowsBoxesFromTheMaximumsLargestUnit)
{
    const LayoutCase& c = GetParam();
    LxExpTimeEditDialog dlg(0, c.minimum, c.maximum, false, nullptr);
    EXPECT_TRUE(hasLabel(dlg, QLatin1String(c.range)));

    const char* const captions[] = {"(h)", "(min)", "(s)", "(ms)"};
    auto* grid = dlg.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 5);
    for (int unit = 0; unit < 4; ++unit) {
        QAbstractSpinBox* b = box(dlg, kBoxNames[unit]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width(), 100);
        const auto at = std::find(c.shown.begin(), c.shown.end(), unit);
        EXPECT_EQ(b->isVisibleTo(&dlg), at != c.shown.end()) << kBoxNames[unit];
        if (at == c.shown.end())
            continue;
        const int i = static_cast<int>(at - c.shown.begin());
        // In columns each box sits in row 0 at column i with its caption under it in row 1;
        // otherwise box in column 0, caption in column 1, both in row i. For the 61000000 maximum,
        // secondBox is i = 1: box at (0,1), "(s)" at (1,1).
        const int boxRow = c.columns ? 0 : i, boxColumn = c.columns ? i : 0;
        const int captionRow = c.columns ? 1 : i, captionColumn = c.columns ? i : 1;
        QLayoutItem* boxItem = grid->itemAtPosition(boxRow, boxColumn);
        QLayoutItem* captionItem = grid->itemAtPosition(captionRow, captionColumn);
        ASSERT_TRUE(boxItem && captionItem) << kBoxNames[unit];
        EXPECT_EQ(boxItem->widget(), b);
        auto* caption = qobject_cast<QLabel*>(captionItem->widget());
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QLatin1String(captions[unit]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Maxima, ExpTimeLayout,
    ::testing::Values(LayoutCase{100, 3600000000, {0, 1, 2, 3}, false, "[0.10ms,01h00m00s00ms]"},
                      LayoutCase{100, 61000000, {1, 2, 3}, true, "[0.10ms,01m01s00ms]"},
                      LayoutCase{100, 5000000, {2, 3}, true, "[0.10ms,05s00ms]"},
                      LayoutCase{0, 999000, {3}, false, "[00ms,999ms]"},
                      // A negative limit reads as 0; one beyond 32 bits is not wrapped.
                      LayoutCase{-5, 5000000000, {0, 1, 2, 3}, false, "[00ms,01h23m20s00ms]"}));

// In every case the selected box is the largest unit holding a nonzero part: 61000000 µs is 1 min
// 1 s, so minutes (1) is selected while hours shows 0.
struct ValueCase {
    qint64 value;
    bool msUnits;
    long maximum;
    int hours, minutes, seconds;
    double millis;
    int selected;  // unit whose box has its text selected
};

class ExpTimeValue : public ExpTimeEditDialogTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ExpTimeValue, OpensWithTheCurrentTimeInTheBoxes)
{
    const ValueCase& c = GetParam();
    LxExpTimeEditDialog dlg(c.value, 0, c.maximum, c.msUnits, nullptr);
    EXPECT_EQ(static_cast<QSpinBox*>(box(dlg, "hourBox"))->value(), c.hours);
    EXPECT_EQ(static_cast<QSpinBox*>(box(dlg, "minuteBox"))->value(), c.minutes);
    EXPECT_EQ(static_cast<QSpinBox*>(box(dlg, "secondBox"))->value(), c.seconds);
    EXPECT_DOUBLE_EQ(static_cast<QDoubleSpinBox*>(box(dlg, "msBox"))->value(), c.millis);
    for (int unit = 0; unit < 4; ++unit) {
        auto* edit = box(dlg, kBoxNames[unit])->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        if (unit == c.selected)
            EXPECT_EQ(edit->selectedText(), edit->text()) << kBoxNames[unit];
        else
            EXPECT_FALSE(edit->hasSelectedText()) << kBoxNames[unit];
    }
    // value() still returns the opening time even where the boxes dropped its microseconds, as
    // 2500250 shown as 2 s 500 ms.
    EXPECT_EQ(dlg.value(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ExpTimeValue,
    ::testing::Values(ValueCase{250, false, 5000000, 0, 0, 0, 0.25, 3},
                      // With seconds the box takes whole milliseconds only.
                      ValueCase{2500250, false, 5000000, 0, 0, 2, 500, 2},
                      ValueCase{61000000, false, 3600000000, 0, 1, 1, 0, 1},
                      ValueCase{3723004500, false, 3600000000, 1, 2, 3, 4, 0},
                      ValueCase{1000, true, 5000, 0, 0, 1, 0, 2}));

// stored is what value() holds after OK, also when the entry is refused: "six seconds over five"
// stores 6000000 yet stays open.
struct EntryCase {
    const char* name;
    bool msUnits;
    qint64 value, minimum, maximum;
    int hours, minutes, seconds;  // set only where the box is shown
    double millis;
    qint64 stored;
    const char* warning;  // nullptr when accepted
};

// Lets gtest name a failing case by its text instead of dumping the struct's bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpTimeEntry : public ExpTimeEditDialogTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ExpTimeEntry, AcceptsWithinTheRangeAndWarnsOutside)
{
    const EntryCase& c = GetParam();
    LxExpTimeEditDialog dlg(c.value, c.minimum, c.maximum, c.msUnits, nullptr);
    dlg.show();
    // Only shown boxes are typed into; hidden ones keep what the opening value put there, such as
    // the two minutes of 120000000 µs behind a five-second maximum.
    const int whole[] = {c.hours, c.minutes, c.seconds};
    for (int unit = 0; unit < 3; ++unit) {
        auto* b = static_cast<QSpinBox*>(box(dlg, kBoxNames[unit]));
        if (b->isVisible())
            b->setValue(whole[unit]);
    }
    // The milliseconds box is set in every case, since each layout case above shows it.
    static_cast<QDoubleSpinBox*>(box(dlg, "msBox"))->setValue(c.millis);

    // mouseClick presses and releases, so this reaches the release the buttons act on.
    QTest::mouseClick(button(dlg, "okBtn"), Qt::LeftButton);
    EXPECT_EQ(dlg.value(), c.stored);
    // A refusal leaves the dialog open with the typed milliseconds intact, and exactly one warning
    // recorded.
    if (c.warning) {
        EXPECT_EQ(messages, QStringList{QLatin1String(c.warning)});
        EXPECT_TRUE(dlg.isVisible()) << "stays open with the entry";
        EXPECT_DOUBLE_EQ(static_cast<QDoubleSpinBox*>(box(dlg, "msBox"))->value(), c.millis);
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

// "units by weight": 59 × 60000000 + 59 × 1000000 + 999.99 × 1000 = 3599999990 µs, just under the
// hour maximum.
INSTANTIATE_TEST_SUITE_P(
    Entries, ExpTimeEntry,
    ::testing::Values(
        EntryCase{"six seconds over five", false, 1000, 100, 5000000, 0, 0, 6, 0, 6000000,
                  "out of range 0.10ms to 05s00ms"},
        EntryCase{"the maximum", false, 1000, 100, 5000000, 0, 0, 5, 0, 5000000, nullptr},
        EntryCase{"the minimum", false, 1000, 100, 5000000, 0, 0, 0, 0.1, 100, nullptr},
        EntryCase{"below the minimum", false, 1000, 100, 5000000, 0, 0, 0, 0.09, 90,
                  "out of range 0.10ms to 05s00ms"},
        // 2.01 ms times 1000 comes to 2009.999... in binary: no microsecond may be lost.
        EntryCase{"hundredths kept", false, 1000, 100, 5000000, 0, 0, 0, 2.01, 2010, nullptr},
        EntryCase{"units by weight", false, 0, 0, 3600000000, 0, 59, 59, 999.99, 3599999990, nullptr},
        EntryCase{"just over an hour", false, 0, 0, 3600000000, 1, 0, 0, 0.01, 3600000010,
                  "out of range 00ms to 01h00m00s00ms"},
        EntryCase{"ms: half a millisecond truncates to 0", true, 1000, 1, 5000, 0, 0, 0, 0.5, 0,
                  "out of range 01ms to 05s00ms"},
        EntryCase{"ms: one second", true, 1000, 1, 5000, 0, 0, 1, 0, 1000, nullptr},
        // Two minutes over a five-second maximum: the minutes box is hidden
        // and must not add its two minutes to what the user typed.
        EntryCase{"hidden minutes", false, 120000000, 100, 5000000, 0, 0, 3, 0, 3000000, nullptr}),
    [](const ::testing::TestParamInfo<EntryCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so "ms: one
        // second" becomes "ms__one_second".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(ExpTimeEditDialogTest, ButtonsActOnReleaseAndCancelKeepsTheValue)
{
    LxExpTimeEditDialog dlg(1000, 100, 5000000, false, nullptr);
    dlg.show();
    // The opening 1000 µs leaves 1 in the milliseconds box, so OK yields 3 s plus 1 ms.
    static_cast<QSpinBox*>(box(dlg, "secondBox"))->setValue(3);

    QTest::mousePress(button(dlg, "okBtn"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible()) << "a press alone does nothing";
    EXPECT_EQ(dlg.value(), 1000);
    QTest::mouseRelease(button(dlg, "okBtn"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.value(), 3001000) << "three seconds and the 1 ms it opened with";

    // A second dialog, since the first has closed accepted; it opens with the same 1000 µs.
    LxExpTimeEditDialog other(1000, 100, 5000000, false, nullptr);
    other.show();
    static_cast<QSpinBox*>(box(other, "secondBox"))->setValue(3);
    QTest::mousePress(button(other, "cancelBtn"), Qt::LeftButton);
    EXPECT_TRUE(other.isVisible());
    QTest::mouseRelease(button(other, "cancelBtn"), Qt::LeftButton);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
    // Cancel leaves value() at the opening 1000 though the seconds box was changed to 3.
    EXPECT_EQ(other.value(), 1000);
    // Neither OK within range nor Cancel raises a message box.
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
