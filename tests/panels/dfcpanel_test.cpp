// The dark-field panel: its frame count, the enable box's signal, and through
// the host a recording of a simulated camera from the click to the ready dark
// frame, stopped early or run to its end.
#include "hostfixture.h"

#include "base/maploader.h"
#include "panels/lxdfcpanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

using DfcPanel = CameraTest;

TEST_F(DfcPanel, StartsWithTenFramesOfOneToNinetyNineAndTheBoxDisabled)
{
    LxDfcPanel panel;
    EXPECT_EQ(panel.getCurrentNums(), 10);
    EXPECT_EQ(panel.captureButton()->text(), g_ml->value("ids_capture"));
    EXPECT_FALSE(panel.enableBox()->isEnabled());
    EXPECT_FALSE(panel.enableBox()->isChecked());
    EXPECT_TRUE(panel.progressLabel()->text().isEmpty());
    const std::pair<int, int> typed[] = {{0, 1}, {1, 1}, {99, 99}, {100, 99}, {-5, 1}};
    for (const auto& [value, kept] : typed) {
        panel.countBox()->setValue(value);
        EXPECT_EQ(panel.getCurrentNums(), kept) << value;
    }
    panel.enableDfc(false);
    EXPECT_FALSE(panel.captureButton()->isEnabled());
    EXPECT_FALSE(panel.countBox()->isEnabled());
}

// A dark field dropped by the camera unchecks the box before disabling it, so
// the correction is switched off too.
TEST_F(DfcPanel, TheEnableBoxReportsEachChangeOnceAndADroppedDarkFieldSwitchesItOff)
{
    LxDfcPanel panel;
    QSignalSpy status(&panel, &LxDfcPanel::dfcStatusChanged);
    panel.setCheckBoxEnabled(true);
    panel.enableBox()->click();
    panel.enableBox()->click();
    panel.enableBox()->click();
    panel.setCheckBoxChecked(false);
    panel.setCheckBoxEnabled(false);
    QList<bool> seen;
    for (const QList<QVariant>& args : status)
        seen << args.first().toBool();
    EXPECT_EQ(seen, QList<bool>({true, false, true, false}));
    EXPECT_FALSE(panel.enableBox()->isEnabled());
}

using HostDfc = HostTest;

TEST_F(HostDfc, ARecordingCountsItsFramesAndEndsWithTheBoxEnabled)
{
    struct Row {
        int stopAfter;  // 0: runs to its end
        const char* lastProgress;
    } rows[] = {{0, "9 / 10"}, {3, "3 / 10"}};
    for (const Row& row : rows) {
        LxUCamera* camera = openModel("SC1080C");
        ASSERT_NE(camera, nullptr);
        auto* panel = host()->findChild<LxDfcPanel*>();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisibleTo(host()));
        QStringList progress;
        panel->countBox()->setValue(10);
        panel->captureButton()->click();
        EXPECT_EQ(panel->captureButton()->text(), g_ml->value("ids_stop")) << row.stopAfter;
        // The count read at the click holds for the whole recording.
        panel->countBox()->setValue(2);
        const int frames = row.stopAfter ? row.stopAfter : 10;
        for (int i = 0; i < frames; ++i) {
            step(*camera);
            if (panel->progressLabel()->text() != QLatin1String(" "))
                progress << panel->progressLabel()->text();
        }
        EXPECT_EQ(progress.last(), QLatin1String(row.lastProgress)) << row.stopAfter;
        if (row.stopAfter) {
            EXPECT_FALSE(panel->enableBox()->isEnabled());
            panel->captureButton()->click();
        }
        EXPECT_EQ(panel->progressLabel()->text(), QLatin1String(" ")) << row.stopAfter;
        EXPECT_EQ(panel->captureButton()->text(), g_ml->value("ids_capture")) << row.stopAfter;
        EXPECT_TRUE(panel->enableBox()->isEnabled()) << row.stopAfter;
        host()->closeDevice();
        panel->setCheckBoxEnabled(false);
        panel->setProgressInfo(QString());
    }
}
