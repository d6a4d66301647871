// The composition pages fed by a simulated camera through its processing
// road: the stitching page shows the engine's canvas with the live frame on
// it and keeps the mosaic when stitching stops; the depth-of-field page shows
// the fused result with the live frame in its inset.
#include "camerafixture.h"

#include "base/lxmessagebox.h"
#include "views/lxadditionwidget.h"
#include "views/lxedfview.h"
#include "views/lxedfwidget.h"
#include "views/lxstitchview.h"
#include "views/lxstitchwidget.h"

#include <QElapsedTimer>
#include <QTest>

class ComposeRoad : public CameraTest {
protected:
    // Steps the camera, one frame at a time, until the condition holds (at
    // most 20 s): the engines answer on threads of their own.
    template <typename Condition>
    bool stepUntil(LxUCamera& cam, Condition done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000) {
            step(cam);
            QTest::qWait(5);
        }
        return done();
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
