// The plain capture panel: its boxes forward only real index changes, its
// shortcuts survive the record button's changes of text, and everything
// exposure, trigger, focus or timed capture is inert on it.
#include "camerafixture.h"

#include "panels/lxncapturepanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The panels read their texts from the language files the fixture loads.
using CapturePanel = CameraTest;

TEST_F(CapturePanel, BoxesForwardOnlyRealIndexChanges)
{
    LxNCapturePanel panel(nullptr);
    for (const char* text : {"1920 x 1080", "1280 x 720", "640 x 480"}) {
        panel.appendPreviewRes(text);
        panel.appendSnapRes(text);
    }
    QSignalSpy preview(&panel, &LxCapturePanel::curPrevResIndexChanged);
    QSignalSpy still(&panel, &LxCapturePanel::curSnapResIndexChanged);
    panel.setPreviewBoxIndex(0);
    panel.setSnapBoxIndex(0);
    EXPECT_EQ(preview.count() + still.count(), 0) << "the index was already current";
    panel.setPreviewBoxIndex(2);
    panel.setSnapBoxIndex(1);
    ASSERT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.first().first().toInt(), 2);
    ASSERT_EQ(still.count(), 1);
    EXPECT_EQ(still.first().first().toInt(), 1);
    panel.clearComBox();
    EXPECT_EQ(panel.previewBox()->count() + panel.snapBox()->count(), 0);
}

// A text with "&" would give the button a mnemonic in place of its shortcut.
TEST_F(CapturePanel, F8AndF9StayWhateverTheRecordButtonShows)
{
    LxNCapturePanel panel(nullptr);
    EXPECT_EQ(panel.snapButton()->shortcut(), QKeySequence(Qt::Key_F8));
    for (const bool recording : {true, false, true}) {
        panel.recordButton()->setText(QStringLiteral("&Record"));
        panel.setRecordState(recording);
        EXPECT_EQ(panel.recordButton()->shortcut(), QKeySequence(Qt::Key_F9)) << recording;
    }
}

TEST_F(CapturePanel, ThePlainPanelIgnoresEveryExposureTriggerAndTimedCaptureCall)
{
    LxNCapturePanel panel(nullptr);
    panel.setAutoExp(true);
    panel.setExpTimeValue(500, 1, 1000);
    panel.setExpGainValue(300, 100, 500);
    panel.setTriggerTimeValue(12345, 5000000);
    panel.setFocusValue(10, 0, 100);
    panel.setAutoCapStatus(true);
    EXPECT_FALSE(panel.isAutoExp());
    EXPECT_FALSE(panel.isTriggerMode());
    const long long getters[] = {panel.getExpTimeSliderPos(), panel.getExpGainSliderPos(),
                                 panel.getTriggerTimeValue(), panel.getCapTime(), panel.getCapNum(),
                                 panel.getCapTotalTime(), panel.getLightCompTime()};
    for (long long value : getters)
        EXPECT_EQ(value, 0);
}
