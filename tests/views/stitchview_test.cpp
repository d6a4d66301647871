// The stitching page: the visible part that follows the current frame, the
// frame's outline and sharpness bar, free scrolling, live frames, and the
// mosaic that stays when the stitch ends.
#include "viewsfixture.h"

#include "imagepro/livestitch/lxprocessor.h"
#include "measure/imagewriter.h"
#include "views/lxstitchview.h"
#include "views/lxstitchwidget.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "measure/shapecontext.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Counts the engine's stitch reports and notes its start; the page gets them
// from the test.
struct Reports {
    std::atomic<int> count{0};
    std::atomic<bool> started{false};
    static void onStitch(void* user, void*, int, int, int, int, int, int, int, int, eImageproStitchQuality, float,
                         bool, bool)
    {
        ++static_cast<Reports*>(user)->count;
    }
    static void onEvent(void* user, eImageproStitchEvent event)
    {
        if (event == eStitchStarted)
            static_cast<Reports*>(user)->started = true;
    }
};

// While it lives, the property dialog of a shape is always cancelled.
class NoDialog : public LxShapeContext {
public:
    NoDialog()
        : m_previous(LxShapeContext::current())
    {
        install(this);
    }
    ~NoDialog() override { install(&m_previous); }
    bool editShapeInfo(tagShapeItem*) const override { return false; }

private:
    const LxShapeContext& m_previous;
};

int g_canvasTag = 1;  // the canvas pointer of an update is only tested for null
void* const kCanvas = &g_canvasTag;

class StitchTest : public ViewsTest {
protected:
    StitchTest()
        : engine(320, 240, 1280, 960, &Reports::onStitch, &Reports::onEvent, &reports, eFmtRgb24)
    {
        texts.add({"ids_stitchfail", "ids_stitchexpand"});
        view.installProcessor(&engine);
        view.setProcessing(true);
    }
    ~StitchTest() override { view.setProcessing(false); }

    LxStitchWidget* canvas() { return view.canvas(); }
    // The page as the main window lays it out: a canvas of that size at that zoom.
    void layOut(QSize widget, double scale, QSize canvasSize)
    {
        canvas()->resize(widget);
        view.setScale(scale);
        view.setInitSize(canvasSize.width(), canvasSize.height());
    }
    static QScrollBar* bar(LxView& page, Qt::Orientation orientation)
    {
        for (QScrollBar* b : page.findChildren<QScrollBar*>()) {
            if (b->orientation() == orientation)
                return b;
        }
        return nullptr;
    }
    void doubleClick(QPoint at)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &event);
    }

    Reports reports;
    CLxProcessor engine;
    LxStitchView view;
};

TEST_F(StitchTest, FirstUpdateCentresTheViewOnTheFrame)
{
    // A 1280 x 960 camera stitches on a canvas eight frames wide and high.
    layOut({800, 600}, 0.5, {10240, 7680});
    EXPECT_EQ(view.getOffsetPt(), QPoint(0, 0));
    view.present(kCanvas, 10240, 7680, 1280, 960, 5120, 3840, eStitchPlaced, 0.f, true, true);
    EXPECT_EQ(canvas()->roiRect(), QRect(4960, 3720, 1600, 1200));
    // The centre (5119, 3839) moved onto the frame's middle.
    EXPECT_EQ(view.getOffsetPt(), QPoint(640, 480));
    EXPECT_EQ(LxShape::m_fW, 10240);
    EXPECT_EQ(LxShape::m_fH, 7680);
    EXPECT_TRUE(canvas()->isStarted());
}

TEST_F(StitchTest, TrackModeKeepsTheVisibleRectangleOnTheFrameAndInsideTheCanvas)
{
    struct Case {
        QSize canvas;
        QPoint frame;
        QRect visible;
        QPoint offset;
    };
    // A widget of 800 x 600 at 50 % sees 1600 x 1200 canvas pixels of a
    // 1280 x 960 frame's canvas.
    const Case cases[] = {
        {{10240, 7680}, {5000, 4000}, {4840, 3880, 1600, 1200}, {520, 640}},
        {{10240, 7680}, {0, 7000}, {0, 6480, 1600, 1200}, {-4320, 3240}},     // clamped left and bottom
        {{1000, 7680}, {100, 3000}, {0, 2880, 1000, 1200}, {0, -360}},          // narrower than the view
    };
    for (const Case& c : cases) {
        layOut({800, 600}, 0.5, c.canvas);
        QSignalSpy hor(canvas(), &LxStitchWidget::changeHorScrollValue);
        QSignalSpy ver(canvas(), &LxStitchWidget::changeVerScrollValue);
        view.present(kCanvas, c.canvas.width(), c.canvas.height(), 1280, 960, c.frame.x(), c.frame.y(),
                     eStitchPlaced, 0.f, false, true);
        EXPECT_EQ(canvas()->roiRect(), c.visible) << c.frame.x() << "," << c.frame.y();
        EXPECT_EQ(view.getOffsetPt(), c.offset);
        ASSERT_FALSE(hor.isEmpty());
        EXPECT_EQ(hor.last()[0].toInt(), c.offset.x() / 10);
        EXPECT_EQ(ver.last()[0].toInt(), c.offset.y() / 10);
    }
}

TEST_F(StitchTest, VisiblePartIsFetchedScaledToScreenPixels)
{
    // Before the engine has made its canvas there is nothing to show.
    layOut({100, 80}, 0.5, {256, 192});
    view.present(kCanvas, 256, 192, 64, 48, 128, 96, eStitchPlaced, 0.f, false, false);
    EXPECT_EQ(canvas()->roiRect(), QRect(56, 32, 200, 160));
    EXPECT_TRUE(canvas()->roiImage().isNull());

    // Made, and nothing blended yet: its canvas is the empty background.
    engine.startProcess();
    for (int i = 0; i < 2000 && !reports.started; ++i)
        QTest::qWait(5);
    ASSERT_TRUE(reports.started);
    view.present(kCanvas, 256, 192, 64, 48, 128, 96, eStitchPlaced, 0.f, false, false);
    EXPECT_EQ(canvas()->roiImage().size(), QSize(100, 80));
}

TEST_F(StitchTest, OutlineFollowsQualityAndTheBarNeedsSharpness)
{
    struct Case {
        int quality;
        float sharpness;
        QColor outline;
        float bar;
    };
    const Case cases[] = {
        {eStitchPlaced, 0.5f, QColor(0, 255, 0), 0.5f},
        {eStitchMatched, 0.011f, QColor(255, 255, 0), 0.011f},
        {eStitchLost, 0.01f, QColor(255, 0, 0), 0.f},
        {eStitchBadMatch, 0.f, QColor(0, 255, 0), 0.f},
        {0, -1.f, QColor(0, 255, 0), 0.f},
    };
    layOut({100, 80}, 1, {256, 192});
    for (const Case& c : cases) {
        view.present(kCanvas, 256, 192, 64, 48, 128, 96, c.quality, c.sharpness, false, false);
        EXPECT_EQ(canvas()->frameColor(), c.outline) << c.quality;
        EXPECT_EQ(canvas()->sharpness(), c.bar) << c.sharpness;
    }
}

TEST_F(StitchTest, PaintsTheLiveFrameWithItsOutlineAndBar)
{
    // The page lays its canvas out; the canvas is wider and taller than the
    // stitch canvas, which it then shows whole.
    view.resize(400, 300);
    view.layout()->activate();
    view.setScale(1);
    view.setInitSize(256, 192);
    ASSERT_GT(canvas()->width(), 300);
    ASSERT_GT(canvas()->height(), 200);
    view.present(kCanvas, 256, 192, 64, 48, 96, 72, eStitchLost, 0.5f, false, false);
    std::vector<uchar> frame(64 * 3 * 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            frame[y * 192 + x * 3 + 2] = 200;  // blue
    view.present(frame.data(), 64, 48);
    QImage shot(canvas()->size(), QImage::Format_RGB32);
    canvas()->render(&shot);

    // The visible rectangle's centre (127, 95) is drawn at the widget centre;
    // the frame's centre (128, 96) one pixel right and down.
    const QPoint centre((canvas()->width() - 1) / 2 + 1, (canvas()->height() - 1) / 2 + 1);
    EXPECT_EQ(shot.pixelColor(centre), QColor(0, 0, 200));
    // The frame spans -31 to 32 around its centre; the outline of a lost
    // frame lies 3 pixels out, 6 wide; the bar 12 to 35 pixels above it.
    EXPECT_EQ(shot.pixelColor(centre + QPoint(-35, 0)), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(centre + QPoint(36, 0)), QColor(255, 0, 0));
    const int barRow = centre.y() - 23 - 24;
    EXPECT_EQ(shot.pixelColor(centre.x() - 20, barRow), QColor(98, 98, 98)) << "filled half";
    EXPECT_NE(shot.pixelColor(centre.x() + 20, barRow), QColor(98, 98, 98)) << "empty half";

    // While the canvas grows, a red notice sits at the bottom of the frame.
    const QRect noticeBand(centre + QPoint(-31 + 10, 24 - 40), centre + QPoint(32 - 10, 24 - 10));
    const auto redPixels = [&](const QImage& image) {
        int n = 0;
        for (int y = noticeBand.top(); y <= noticeBand.bottom(); ++y)
            for (int x = noticeBand.left(); x <= noticeBand.right(); ++x)
                n += image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).blue() < 100;
        return n;
    };
    EXPECT_EQ(redPixels(shot), 0);
    view.setExpandNotice(true);
    canvas()->render(&shot);
    EXPECT_GT(redPixels(shot), 10);
}

TEST_F(StitchTest, LiveFramesWaitForTheFirstUpdateAndKeepTheirRowFill)
{
    // 5 pixels of 3 bytes fill rows of 16 bytes.
    std::vector<uchar> frame(16 * 2, 0);
    frame[16 + 12] = 7;
    frame[16 + 13] = 8;
    frame[16 + 14] = 9;
    layOut({100, 80}, 1, {256, 192});
    view.present(frame.data(), 5, 2);
    EXPECT_TRUE(canvas()->liveImage().isNull());

    view.present(kCanvas, 256, 192, 5, 2, 128, 96, eStitchPlaced, 0.f, false, false);
    view.present(frame.data(), 5, 2);
    ASSERT_EQ(canvas()->liveImage().size(), QSize(5, 2));
    EXPECT_EQ(canvas()->liveImage().pixel(4, 1), qRgb(7, 8, 9));
}

TEST_F(StitchTest, DoubleClickOnEmptyCanvasSwitchesToFreeScrolling)
{
    NoDialog noDialog;
    layOut({100, 100}, 1, {256, 192});
    view.present(kCanvas, 256, 192, 64, 48, 128, 96, eStitchPlaced, 0.f, false, false);
    ASSERT_TRUE(canvas()->isTracking());
    EXPECT_FALSE(bar(view, Qt::Horizontal)->isEnabled());

    LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
    const QPointF centre = canvas()->mapToImageCoord(QPointF(49, 49));
    line->setPt(0, centre - QPointF(30, 0));
    line->setPt(1, centre + QPointF(30, 0));
    view.getMManager()->addExifShapes({line});
    doubleClick({49, 49});
    EXPECT_TRUE(canvas()->isTracking()) << "a double click on a shape is the shape's";

    doubleClick({10, 90});
    EXPECT_FALSE(canvas()->isTracking());
    EXPECT_TRUE(bar(view, Qt::Horizontal)->isEnabled());
    EXPECT_TRUE(bar(view, Qt::Vertical)->isEnabled());

    // Free: the view stays where it is scrolled; the next update shows it.
    view.setOffsetX(-50);
    const QRect before = canvas()->roiRect();
    view.present(kCanvas, 256, 192, 64, 48, 0, 0 + 1, eStitchPlaced, 0.f, false, false);
    EXPECT_EQ(canvas()->roiRect().left(), 128 - 50 - 50);
    EXPECT_NE(canvas()->roiRect(), before);

    doubleClick({10, 90});
    EXPECT_TRUE(canvas()->isTracking());
}

TEST_F(StitchTest, FrameSizeIsAQuarterOfTheCanvasWhileProcessing)
{
    layOut({100, 80}, 1, {10240, 7682});
    EXPECT_EQ(view.getFrameSize(), QSize(2560, 1921));  // 1920.5 rounds up
    view.setProcessing(false);
    EXPECT_EQ(view.getFrameSize(), QSize(10240, 7682));
}

TEST_F(StitchTest, EndingWithNothingPlacedLeavesAnEmptyPage)
{
    layOut({100, 80}, 1, {256, 192});
    view.present(kCanvas, 256, 192, 64, 48, 128, 96, eStitchPlaced, 0.f, false, false);
    view.setProcessing(false);
    EXPECT_FALSE(canvas()->isStarted());
    EXPECT_TRUE(canvas()->image().isNull());
    EXPECT_TRUE(prompts.empty());
    view.present(kCanvas, 256, 192, 64, 48, 128, 96, eStitchPlaced, 0.f, false, false);
    EXPECT_FALSE(canvas()->isStarted()) << "the engine is forgotten";
}

TEST_F(StitchTest, EndingKeepsTheStitchedAreaAndDropsTheShapes)
{
    // One textured frame: the engine places it at the canvas centre.
    std::vector<uchar> frame(320 * 3 * 240);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uchar>((i * 37) ^ (i >> 5));
    engine.startProcess();
    engine.pushBack(frame.data(), 320, 240, 8, 0);
    for (int i = 0; i < 2000 && reports.count == 0; ++i)
        QTest::qWait(5);
    ASSERT_GT(reports.count, 0);

    layOut({100, 80}, 1, {1280, 960});
    view.present(kCanvas, 1280, 960, 320, 240, 640, 480, eStitchPlaced, 0.f, false, false);
    LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
    line->setPt(0, QPointF(10, 10));
    line->setPt(1, QPointF(60, 10));
    view.getMManager()->addShape(line);
    ASSERT_TRUE(view.getMManager()->undoStack()->canUndo());
    QSignalSpy track(canvas(), &LxStitchWidget::trackModeChanged);

    view.setProcessing(false);
    EXPECT_EQ(view.getCanvasSize(), QSize(320, 240));
    EXPECT_EQ(view.getOffsetPt(), QPoint(0, 0));
    EXPECT_EQ(view.getCenter2Image(), QPointF(159, 119));
    EXPECT_EQ(LxShape::m_fW, 320);
    ASSERT_EQ(canvas()->image().size(), QSize(320, 240));
    const QImage expected(frame.data(), 320, 240, 960, QImage::Format_RGB888);
    EXPECT_EQ(canvas()->image(), expected);
    EXPECT_TRUE(view.getMManager()->getShapeListRef().isEmpty());
    EXPECT_FALSE(view.getMManager()->undoStack()->canUndo());
    ASSERT_FALSE(track.isEmpty());
    EXPECT_FALSE(track.last()[0].toBool());
    EXPECT_TRUE(bar(view, Qt::Horizontal)->isEnabled());
    EXPECT_TRUE(view.saveEnabled()) << "unsaved until saved once";
}

// Pixels no frame covered are no picture: transparent in the page and in
// PNG, black in JPEG; covered pixels keep the frame.
TEST(Mosaic, UncoveredAreasAreTransparentBlackNotThePattern)
{
    CLxBlend blend(eFmtRgb24, 64, 48, 320, 240, cv::Point(160, 120), [](void*, eImageproStitchEvent) {}, nullptr);
    ASSERT_TRUE(blend.start());
    cv::Mat frame(48, 64, CV_8UC3, cv::Scalar(40, 90, 200));
    int x = 100, y = 80;
    ASSERT_TRUE(blend.pushFrameToBlend(frame, x, y));
    blend.waitIdle();

    const QImage whole = readMosaic(blend, 64, 48, QRect(100, 80, 64, 48));
    EXPECT_EQ(whole.format(), QImage::Format_RGB888);
    const QImage mosaic = readMosaic(blend, 100, 80, QRect(80, 60, 100, 80));
    ASSERT_EQ(mosaic.format(), QImage::Format_ARGB32);
    EXPECT_EQ(mosaic.pixel(0, 0), 0u);
    EXPECT_EQ(mosaic.pixel(99, 79), 0u);
    EXPECT_EQ(mosaic.pixel(50, 40), qRgba(40, 90, 200, 255));

    QTemporaryDir dir;
    ASSERT_TRUE(writeImage(mosaic, dir.filePath("m.png")).written);
    ASSERT_TRUE(writeImage(mosaic, dir.filePath("m.jpg")).written);
    EXPECT_EQ(qAlpha(QImage(dir.filePath("m.png")).pixel(0, 0)), 0);
    const QRgb jpeg = QImage(dir.filePath("m.jpg")).pixel(2, 2);
    EXPECT_LT(qRed(jpeg) + qGreen(jpeg) + qBlue(jpeg), 30);
}

}  // namespace
