// The composition pages fed by a simulated camera through its processing
// road: the stitching page shows the engine's canvas with the live frame on
// it and keeps the mosaic when stitching stops; the depth-of-field page shows
// the fused result with the live frame in its inset. Trigger commands end on
// the frames that fed a composition; stitching starts while the window goes
// on handling events, and stops safely before its canvas is made.
#include "camerafixture.h"
#include "testenv.h"

#include "base/lxmessagebox.h"
#include "views/lxadditionwidget.h"
#include "views/lxedfview.h"
#include "views/lxedfwidget.h"
#include "views/lxstitchview.h"
#include "views/lxstitchwidget.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class ComposeRoad : public CameraTest {
protected:
    // Steps the camera, one frame at a time, until the condition holds: the
    // engines answer on threads of their own.
    template <typename Condition>
    bool stepUntil(LxUCamera& cam, Condition done)
    {
        return testenv::handleUntil(done, [&] { step(cam); });
    }

    // Handles events, without a new frame, until the condition holds: for
    // what the engines do with frames they have.
    template <typename Condition>
    static bool handleUntil(Condition done)
    {
        return testenv::handleUntil(done);
    }

    // A camera at 640 x 480, streaming on the live tab.
    std::unique_ptr<LxUCamera> openSmall()
    {
        auto cam = open("SC5100S");
        addLiveTab(1280, 960);
        step(*cam);
        cam->onCaptureModeChanged(false);
        cam->onCurPreviewResIndexChanged(1);
        step(*cam);
        EXPECT_EQ(cam->frameWidth(), 640);
        return cam;
    }
    QImage frame(const LxUCamera& cam) const
    {
        return LxCamera::createImage(cam.frameData(), cam.frameWidth(), cam.frameHeight(), QImage::Format_RGB888);
    }
};

TEST_F(ComposeRoad, StitchingPageShowsTheCanvasAndKeepsTheMosaic)
{
    QStringList messages;
    LxMessageBox::setAnswerFunction([&](const QString& text, unsigned, unsigned) {
        messages << text;
        return MSG_OK;
    });
    auto cam = openSmall();
    cam->doProcess(ADV_STITCH);
    auto* page = qobject_cast<LxStitchView*>(app.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getCanvasSize(), QSize(8 * 640, 8 * 480));
    LxStitchWidget* canvas = page->canvas();
    canvas->resize(400, 300);
    page->updateScale(50);

    ASSERT_TRUE(stepUntil(*cam, [&] { return !canvas->roiImage().isNull() && !canvas->liveImage().isNull(); }));
    EXPECT_TRUE(canvas->isTracking());
    const QRect visible = canvas->roiRect();
    EXPECT_EQ(canvas->roiImage().size(), QSize(int(visible.width() * 0.5), int(visible.height() * 0.5)));
    EXPECT_EQ(canvas->liveImage(), frame(*cam));

    cam->doProcess(ADV_STITCH);  // the second request stops
    EXPECT_FALSE(cam->isProcessing());
    EXPECT_FALSE(canvas->isStarted());
    // The stage stands still: the mosaic is the one field.
    EXPECT_EQ(page->getCanvasSize(), QSize(640, 480));
    EXPECT_EQ(canvas->image().size(), QSize(640, 480));
    EXPECT_TRUE(page->saveEnabled());
    LxMessageBox::setAnswerFunction({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
}

TEST_F(ComposeRoad, DepthOfFieldPageShowsTheResultAndTheLiveInset)
{
    auto cam = openSmall();
    cam->doProcess(ADV_EDF);
    auto* page = qobject_cast<LxEdfView*>(app.currentPage());
    ASSERT_NE(page, nullptr);
    LxEdfWidget* canvas = page->canvas();
    const QImage grey = canvas->image().copy();

    ASSERT_TRUE(stepUntil(*cam, [&] { return canvas->image() != grey; }));
    EXPECT_EQ(canvas->image().size(), QSize(640, 480));
    EXPECT_EQ(canvas->inset()->image(), frame(*cam));
    EXPECT_EQ(canvas->inset()->height(), 300 * 480 / 640);

    cam->doProcess(ADV_EDF);
    EXPECT_FALSE(page->isProcessing());
    EXPECT_TRUE(canvas->inset()->isHidden());
    EXPECT_NE(canvas->image(), grey) << "the result stays";
}

namespace {

int eventCount(const QSignalSpy& spy, eEvent event)
{
    int n = 0;
    for (const QList<QVariant>& e : spy)
        n += e[0].value<eEvent>() == event ? 1 : 0;
    return n;
}

}  // namespace

// Trigger commands while composing: each frame the camera gives feeds the
// engine and counts for the command as a frame of the live road does, so a
// single frame or a series ends on its frames and a loop counts all of them.
TEST_F(ComposeRoad, TriggerCommandsEndOnTheFramesThatFedTheComposition)
{
    struct Row {
        eAdvMode mode;
        eTriggerType command;
        int liveFrames;    // told to the host, which counts them (a loop runs for as many)
        int seriesFrames;  // a series of two
    };
    const Row rows[] = {
        {ADV_STITCH, TRIGGER_SINGLE, 1, 0},
        {ADV_EDF, TRIGGER_SINGLE, 1, 0},
        {ADV_STITCH, TRIGGER_MULTIPLE, 0, 2},
        {ADV_EDF, TRIGGER_CONTINUOUS, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", command " << row.command);
        auto cam = open("SC2100TR");
        addLiveTab(1280, 800);
        cam->onCaptureModeChanged(false);
        cam->onCurPreviewResIndexChanged(1);  // 960 x 600
        cam->onTriggerSourceChanged(5);       // software
        cam->onTriggerNumberChanged(2);
        cam->doProcess(row.mode);
        ASSERT_TRUE(cam->isProcessing());
        QSignalSpy events(cam.get(), &LxCamera::sendEvent);
        QSignalSpy series(cam.get(), &LxCamera::multiTriggerd);

        cam->onEventTrigger(row.command);
        if (row.command == TRIGGER_CONTINUOUS) {
            step(*cam, row.liveFrames);
            cam->onEventTrigger(TRIGGER_STOP);
        } else {
            ASSERT_TRUE(stepUntil(*cam, [&] { return eventCount(events, EVENT_TRIGGER_DONE) > 0; }));
            step(*cam, 2);  // nothing more comes
        }
        EXPECT_EQ(eventCount(events, EVENT_TRIGGER_FRAME), row.liveFrames);
        EXPECT_EQ(series.size(), row.seriesFrames);
        EXPECT_EQ(eventCount(events, EVENT_TRIGGER_DONE), row.command == TRIGGER_CONTINUOUS ? 0 : 1);

        // The engine had the frames: only triggered frames came.
        if (row.mode == ADV_STITCH) {
            auto* page = qobject_cast<LxStitchView*>(app.currentPage());
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(handleUntil([&] { return page->canvas()->isStarted(); }));
        } else {
            auto* page = qobject_cast<LxEdfView*>(app.currentPage());
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(handleUntil([&] { return !page->getCurImage().isNull(); }));
        }
        cam->doProcess(row.mode);
        app.clearPages();
    }
}

// The canvas of a 1080p camera is eight frames wide and high: it is made
// while the window goes on handling events, and the page shows nothing of it
// before the engine says it is made.
TEST_F(ComposeRoad, StitchingStartsWhileTheWindowHandlesEvents)
{
    auto cam = open("SC1080C");
    addLiveTab(1920, 1080);
    step(*cam);
    ASSERT_EQ(cam->frameWidth(), 1920);
    LxStitchView* page = nullptr;
    int ticks = 0;
    int ticksAtStart = -1;
    bool shownBeforeStart = false;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(cam.get(), &LxCamera::doStitchEvent, [&](int event) {
        if (event != eStitchStarted)
            return;
        ticksAtStart = ticks;
        shownBeforeStart = page && page->canvas()->isStarted();
    });
    QSignalSpy events(cam.get(), &LxCamera::doStitchEvent);
    ticker.start();
    cam->doProcess(ADV_STITCH);
    ASSERT_TRUE(cam->isProcessing());
    page = qobject_cast<LxStitchView*>(app.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getCanvasSize(), QSize(8 * 1920, 8 * 1080));
    step(*cam);  // a frame for the engine once its canvas is made
    ASSERT_TRUE(handleUntil([&] { return ticksAtStart >= 0; }));
    EXPECT_GT(ticksAtStart, 0) << "the window handled events while the canvas was made";
    EXPECT_FALSE(shownBeforeStart);

    // The frame that came meanwhile is the first on the canvas.
    EXPECT_TRUE(handleUntil([&] { return page->canvas()->isStarted(); }));
    EXPECT_EQ(events.size(), 1) << "started, and nothing else";
    cam->doProcess(ADV_STITCH);
    EXPECT_FALSE(cam->isProcessing());
}

// Stopping stitching or depth of field as soon as it started (the canvas
// most likely still being made), by the processing button, by closing the
// camera or by deleting it: nothing is left running, no message is shown,
// and a start after the button's stop works.
TEST_F(ComposeRoad, StoppingRightAfterTheStartIsSafe)
{
    QStringList messages;
    LxMessageBox::setAnswerFunction([&](const QString& text, unsigned, unsigned) {
        messages << text;
        return MSG_OK;
    });
    enum Stop { Button, Close, Delete };
    for (const eAdvMode mode : {ADV_STITCH, ADV_EDF}) {
        for (const Stop stop : {Button, Close, Delete}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", stop " << stop);
            auto cam = open("SC1080C");
            addLiveTab(1920, 1080);
            step(*cam);
            cam->doProcess(mode);
            ASSERT_TRUE(cam->isProcessing());
            LxView* page = app.currentPage();
            step(*cam);
            if (stop == Button)
                cam->doProcess(mode);
            else if (stop == Close)
                cam->closeDevice();
            else
                cam.reset();
            deliver();
            EXPECT_FALSE(page->isProcessing());
            if (stop == Button) {
                EXPECT_FALSE(cam->isProcessing());
                cam->doProcess(mode);
                QSignalSpy stitched(cam.get(), &LxCamera::showStitchImage);
                QSignalSpy fused(cam.get(), &LxCamera::showEdfImage);
                EXPECT_TRUE(stepUntil(*cam, [&] { return !stitched.isEmpty() || !fused.isEmpty(); }));
                cam->doProcess(mode);
            } else if (cam) {
                EXPECT_FALSE(cam->isProcessing());
            }
            app.clearPages();
        }
    }
    LxMessageBox::setAnswerFunction({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
}
