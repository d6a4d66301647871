// The wait dialog: its texts and sizes, and a count-down that closes the
// dialog by itself, run without waiting real seconds.
#include "panels/lxtimerdialog.h"

#include "base/globals.h"
#include "tests/base/idtexts.h"

#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class TimerDialogTest : public ::testing::Test {
protected:
    // The binary's shared text table comes back for the host tests.
    ~TimerDialogTest() override { g_ml = m_shared; }

    // The count label is the one that is not the caption.
    static QLabel* countLabel(const LxTimerDialog& dlg)
    {
        for (QLabel* label : dlg.findChildren<QLabel*>())
            if (label->text() != IdTexts::of("IDD_WAIT.p") + ':')
                return label;
        return nullptr;
    }

    MapLoader* m_shared = g_ml;
    IdTexts texts{{"IDD_WAIT.t", "IDD_WAIT.p"}};
};

TEST_F(TimerDialogTest, ShowsTitleCaptionAndTheStartingCount)
{
    LxTimerDialog dlg(nullptr);
    EXPECT_EQ(dlg.windowTitle(), IdTexts::of("IDD_WAIT.t"));
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dlg.findChildren<QLabel*>().size(), 2);
    QLabel* count = countLabel(dlg);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->minimumSize(), QSize(DpiScale(120), DpiScale(40)));
    EXPECT_EQ(count->maximumSize(), count->minimumSize());
    EXPECT_EQ(count->alignment(), Qt::AlignCenter);
    EXPECT_EQ(dlg.minimumSize(), dlg.sizeHint());
    EXPECT_EQ(dlg.maximumSize(), dlg.sizeHint());

    dlg.startTimer(5);
    EXPECT_EQ(count->text(), "5");
    auto* timer = dlg.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
}

struct CountCase {
    int seconds;
    QStringList shown;  // the count label at the start and after each step
};

// Test names show the wait, not the record's bytes.
void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.seconds << " s";
}

class TimerDialogCount : public TimerDialogTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TimerDialogCount, CountsDownAndClosesItself)
{
    LxTimerDialog dlg(nullptr);
    dlg.startTimer(GetParam().seconds);
    QLabel* count = countLabel(dlg);
    auto* timer = dlg.findChild<QTimer*>();
    ASSERT_TRUE(count && timer);

    QStringList shown{count->text()};
    // Connected after the dialog's own step, so it sees the label that step wrote.
    QObject::connect(timer, &QTimer::timeout, &dlg, [&] { shown << count->text(); });
    // The steps follow one another at once instead of a second apart.
    timer->setInterval(0);
    // A dialog that never closes fails the test instead of hanging it.
    QTimer::singleShot(60000, &dlg, &QDialog::reject);

    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_FALSE(timer->isActive());
}

INSTANTIATE_TEST_SUITE_P(Waits, TimerDialogCount,
                         ::testing::Values(CountCase{3, {"3", "2", "1", "0"}}, CountCase{1, {"1", "0"}},
                                           // A wait of 0 still takes one step.
                                           CountCase{0, {"0", "-1"}}));

}  // namespace
