// The time-lapse dialog: interval and count with their ranges, and what the
// main window reads while a box is switched off.
#include "base/clock.h"
#include "app/lxautocapturedlg.h"
#include "app/lxsavepanel.h"
#include "tests/base/idtexts.h"
#include "testenv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AutoCaptureDlgTest : public ::testing::Test {
protected:
    QSpinBox* spin(int row)
    {
        // Interval first, count second, in layout order.
        return dlg.findChildren<QSpinBox*>().at(row);
    }
    QRadioButton* radio(const char* id)
    {
        for (QRadioButton* b : dlg.findChildren<QRadioButton*>())
            if (b->text() == IdTexts::of(id))
                return b;
        return nullptr;
    }

    IdTexts texts{{"IDD_AUTO.tl", "IDD_AUTO.ef", "IDD_AUTO.time", "IDD_AUTO.tt"}};
    LxAutoCaptureDlg dlg;
};

TEST_F(AutoCaptureDlgTest, StartsWithFiveSecondsAndTenFrames)
{
    EXPECT_EQ(dlg.windowTitle(), IdTexts::of("IDD_AUTO.tl"));
    EXPECT_EQ(dlg.captureTime(), 5);
    EXPECT_EQ(dlg.captureNum(), 10);
    EXPECT_EQ(dlg.size(), dlg.sizeHint());
}

TEST_F(AutoCaptureDlgTest, SwitchedOffBoxesReadAsZero)
{
    ASSERT_TRUE(radio("IDD_AUTO.ef") && radio("IDD_AUTO.time"));
    radio("IDD_AUTO.ef")->click();
    EXPECT_FALSE(spin(0)->isEnabled());
    EXPECT_EQ(dlg.captureTime(), 0) << "every frame";
    radio("IDD_AUTO.time")->click();
    EXPECT_EQ(dlg.captureTime(), 5);

    dlg.findChild<QCheckBox*>()->click();
    EXPECT_FALSE(spin(1)->isEnabled());
    EXPECT_EQ(dlg.captureNum(), 0) << "no limit";
    dlg.findChild<QCheckBox*>()->click();
    EXPECT_EQ(dlg.captureNum(), 10);
}

TEST_F(AutoCaptureDlgTest, RangesAndChoicesAfterCancel)
{
    spin(0)->setValue(0);
    EXPECT_EQ(dlg.captureTime(), 1);
    spin(0)->setValue(4000);
    EXPECT_EQ(dlg.captureTime(), 3600);
    spin(1)->setValue(0);
    EXPECT_EQ(dlg.captureNum(), 1);
    spin(1)->setValue(10000);
    EXPECT_EQ(dlg.captureNum(), 9999);

    radio("IDD_AUTO.ef")->click();
    dlg.reject();
    dlg.setParams(SSParam());
    EXPECT_EQ(dlg.captureTime(), 0) << "the choice stays for the next opening";
    EXPECT_EQ(dlg.captureNum(), 9999);
}

// The dialog is as wide as the folder it shows: the field does not scroll
// the folder's start out of view to show its end.
TEST_F(AutoCaptureDlgTest, FolderFieldShowsTheWholeFolder)
{
    SSParam p;
    p.imagePath = QStringLiteral("/home/someone/Pictures/Microscope captures/Slide 14");
    dlg.setParams(p);
    dlg.show();
    auto* field = dlg.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
    ASSERT_NE(field, nullptr);
    // Nested layouts carry the field's new width out through the event loop.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return field->width() >= field->minimumWidth() && dlg.size() == dlg.sizeHint(); }));
    const auto cursorX = [field] { return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(); };
    // A paint scrolls the text to the cursor, which stands at its end; moved to
    // the start, the cursor is drawn where the start was until the next paint
    // scrolls back to it.
    field->grab();
    field->setCursorPosition(0);
    const int startAsScrolled = cursorX();
    field->grab();
    EXPECT_EQ(startAsScrolled, cursorX()) << "the start of the folder was scrolled out of the field";
}

TEST_F(AutoCaptureDlgTest, FramesAreNamedByTheImageRules)
{
    setClock([] { return QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)); });
    QTemporaryDir dir(testenv::scratchDir() + "/tl-XXXXXX");
    SSParam p;
    p.imagePath = dir.path();
    p.imageRules = 0;
    p.imageType = 1;
    p.videoPath = dir.path() + "/videos";
    p.videoRules = 4;
    dlg.setParams(p);
    EXPECT_EQ(dlg.savePanel()->rules().getFileName(false), dir.path() + "/250303140509.png");
    EXPECT_EQ(dlg.savePanel()->getParams().videoPath, p.videoPath) << "the video rules pass through";
    setClock(nullptr);
}

}  // namespace
