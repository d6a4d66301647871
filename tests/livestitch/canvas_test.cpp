/*
 * Tests the live-stitch canvas in CLxBlend and the frame queue in CLxFrameQueue. The canvas tests
 * build a blend for 160 x 120 frames on a larger canvas and call start() before anything can be
 * read. Some then push simulated frames with pushFrameToBlend and call waitIdle() so that getData,
 * getCoverage and getRoiImg see every queued frame. Growth through expandImg is checked to move
 * written content by whole multiples of the frame size, while offsets measured from the start
 * point stay the same. The queue tests check its bound of 21 frames and which frame it hands out
 * as the sharpest.
 */
#include "simcam/scene/specimen.h"
#include "imagepro/livestitch/framequeue.h"
#include "imagepro/livestitch/lxblend.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <vector>

namespace {

// Event callback that drops every event, for tests that read only the canvas.
void ignoreEvents(void*, eImageproStitchEvent) {}

const int kFw = 160, kFh = 120;

// Reads the whole canvas at w x h into a plain 8-bit RGB image, failing the test if getData
// refuses.
cv::Mat readCanvas(CLxBlend& blend, int w, int h)
{
    // The buffer has the same padded row stride that getData writes, so each row starts where
    // getData put it.
    std::vector<unsigned char> bytes(static_cast<size_t>(paddedStride(w, 24)) * h);
    // The view shares the local buffer and steps over the row padding, so it becomes invalid as
    // soon as the function returns.
    cv::Mat view(h, w, CV_8UC3, bytes.data(), static_cast<size_t>(paddedStride(w, 24)));
    EXPECT_TRUE(blend.getData(bytes.data(), w, h));
    // The clone copies the pixels out before the buffer is freed and drops the padding.
    return view.clone();
}

}  // namespace

TEST(Canvas, StartsAsAPatternWithNothingStitched)
{
    CLxBlend blend(eFmtRgb24, kFw, kFh, 640, 480, cv::Point(320, 240), ignoreEvents, nullptr);
    ASSERT_TRUE(blend.start());
    const cv::Mat canvas = readCanvas(blend, 640, 480);
    // The pattern is 128-pixel squares counted from the bottom-left corner. At row 479, column 0
    // both square indices are 0, an even sum, which gives grey 204. Column 128 gives index 1
    // (white), and so does row 351, because (479 - 351) / 128 = 1.
    EXPECT_EQ(canvas.at<cv::Vec3b>(479, 0), cv::Vec3b(204, 204, 204));  // bottom-left square grey
    EXPECT_EQ(canvas.at<cv::Vec3b>(479, 128), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(canvas.at<cv::Vec3b>(479 - 128, 0), cv::Vec3b(255, 255, 255));

    int x, y, w, h;
    blend.getCropParams(x, y, w, h);
    // Either w or h may be the zero, so the test checks only the area.
    EXPECT_EQ(w * h, 0);  // nothing blended counts as an empty result

    int cx = 0, cy = 0;
    bool far = true, outside = false;
    // Before any frame is stitched, the view centre maps to the start point (320, 240) and is
    // flagged neither far nor outside.
    EXPECT_TRUE(blend.offsetToView(cx, cy, far, outside));
    EXPECT_EQ(cv::Point(cx, cy), cv::Point(320, 240));
    EXPECT_FALSE(far);
    EXPECT_FALSE(outside);
}

// The canvas is made in bands of rows: the pattern of grey and white
// squares, counted from the bottom-left corner, runs on across them whatever
// the height; before start() there is nothing to read, and a start called off
// keeps nothing.
TEST(Canvas, IsMadeByStartWithItsPatternWhole)
{
    // A height of 451 is not a multiple of 128, so the top band of squares is cut short. The
    // expected image below still counts squares from the bottom row, so that band must line up.
    for (const int height : {480, 451}) {
        SCOPED_TRACE(height);
        CLxBlend blend(eFmtRgb24, kFw, kFh, 600, height, cv::Point(300, height / 2), ignoreEvents, nullptr);
        std::vector<unsigned char> bytes(static_cast<size_t>(paddedStride(600, 24)) * height);
        // Seeded with a non-null pointer so that the null check afterwards shows canvasInfo really
        // wrote it.
        void* data = &blend;
        int step = -1, w = -1, h = -1;
        blend.canvasInfo(data, step, w, h);
        EXPECT_EQ(data, nullptr);
        EXPECT_FALSE(blend.getData(bytes.data(), 600, height));
        cv::Mat patch;
        EXPECT_FALSE(blend.getRoiImg(0, 0, patch));

        // A start given this flag fails, records eStitchBlendDone as its error, and leaves nothing
        // readable for getData.
        const std::atomic<bool> stopped{false};
        EXPECT_FALSE(blend.start(&stopped));
        EXPECT_EQ(blend.startError(), eStitchBlendDone);
        EXPECT_FALSE(blend.getData(bytes.data(), 600, height));

        ASSERT_TRUE(blend.start());
        const cv::Mat canvas = readCanvas(blend, 600, height);
        cv::Mat expected(height, 600, CV_8UC3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 600; ++x)
                expected.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x / 128 + (height - 1 - y) / 128) % 2 ? 255 : 204);
        // An infinity norm of zero means every channel of every pixel matches the pattern exactly.
        EXPECT_EQ(cv::norm(canvas, expected, cv::NORM_INF), 0.0);
    }
}

TEST(Canvas, GetDataRefusesEmptyOrOutsideRequests)
{
    CLxBlend blend(eFmtRgb24, kFw, kFh, 640, 480, cv::Point(320, 240), ignoreEvents, nullptr);
    ASSERT_TRUE(blend.start());
    std::vector<unsigned char> bytes(paddedStride(100, 24) * 100);
    // Each row gives getData's arguments: destination, output size, source x and y, source width
    // and height, and the expected result. A source size of 0 x 0 stands for the whole canvas.
    struct Row { void* dst; int w, h, x, y, rw, rh; bool ok; };
    // The second row ends at exactly 640 x 480 and is accepted, while 600 + 100 passes the 640
    // width and is refused. A width of 100 with a height of 0 is refused rather than taken as the
    // whole canvas.
    const Row rows[] = {
        {bytes.data(), 100, 100, 0, 0, 0, 0, true},       // whole canvas, scaled
        {bytes.data(), 100, 100, 540, 380, 100, 100, true},
        {nullptr, 100, 100, 0, 0, 0, 0, false},
        {bytes.data(), 0, 100, 0, 0, 0, 0, false},
        {bytes.data(), 100, 100, 0, 0, 100, 0, false},    // empty source rectangle
        {bytes.data(), 100, 100, 600, 0, 100, 100, false}, // leaves the canvas
    };
    for (const Row& r : rows)
        EXPECT_EQ(blend.getData(r.dst, r.w, r.h, r.x, r.y, r.rw, r.rh), r.ok) << r.x << " " << r.rw;
}

TEST(Canvas, GrowingWhileFramesAreQueuedKeepsThemWhereTheyBelong)
{
    const cv::Mat scene = simscene::Specimen({8, cv::Size(640, 480)}).allInFocus();
    CLxBlend blend(eFmtRgb24, kFw, kFh, 640, 480, cv::Point(320, 240), ignoreEvents, nullptr);
    ASSERT_TRUE(blend.start());
    const cv::Point corner(20, 20);
    // Six frames in two rows of three, each one frame size from the next, so none overlap and no
    // pixel is blended twice.
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            const cv::Point p(col * kFw, row * kFh);
            int x = corner.x + p.x, y = corner.y + p.y;
            // x and y are passed by reference, so fresh copies are made for each frame.
            ASSERT_TRUE(blend.pushFrameToBlend(scene(cv::Rect(p, cv::Size(kFw, kFh))).clone(), x, y));
        }
    }
    // Grows left and up at once, while frames wait or are being written.
    int x = -5, y = -5;
    // Growing by -5 on both axes shifts the canvas by four frame sizes. The returned position is 4
    // * 160 - 5 = 635 by 4 * 120 - 5 = 475, and the canvas becomes 1280 x 960.
    blend.expandImg(x, y);
    EXPECT_EQ(cv::Point(x, y), cv::Point(4 * kFw - 5, 4 * kFh - 5));
    // Any frames still queued when the canvas grew have to land at the shifted place before the
    // canvas is read.
    blend.waitIdle();

    EXPECT_EQ(blend.blendedCount(), 6);
    const cv::Mat canvas = readCanvas(blend, 640 + 4 * kFw, 480 + 4 * kFh);
    const cv::Point shift(4 * kFw, 4 * kFh);
    const cv::Size covered(3 * kFw, 2 * kFh);
    // Frames that do not overlap are copied unchanged, so the shifted region must equal the scene
    // exactly.
    EXPECT_EQ(cv::norm(canvas(cv::Rect(corner + shift, covered)), scene(cv::Rect(cv::Point(0, 0), covered)),
                       cv::NORM_INF),
              0.0);
}

// Coverage tells blended pixels from the canvas pattern, part by part and
// scaled as getData scales the picture.
TEST(Canvas, CoverageMarksWhereFramesWereBlended)
{
    const cv::Mat frame = simscene::Specimen({5, cv::Size(kFw, kFh)}).allInFocus();
    CLxBlend blend(eFmtRgb24, kFw, kFh, 640, 480, cv::Point(320, 240), ignoreEvents, nullptr);
    ASSERT_TRUE(blend.start());
    int x = 100, y = 60;
    ASSERT_TRUE(blend.pushFrameToBlend(frame, x, y));
    blend.waitIdle();

    // An 8-bit row 321 wide needs padding, so this read also checks that getCoverage honours the
    // stride.
    const int stride = paddedStride(321, 8);
    std::vector<unsigned char> bytes(static_cast<size_t>(stride) * 240);
    ASSERT_TRUE(blend.getCoverage(bytes.data(), 321, 240, 0, 0, 321, 240));
    const cv::Mat coverage(240, 321, CV_8U, bytes.data(), static_cast<size_t>(stride));
    // Exactly the 160 x 120 pixels of the single frame are marked, and nothing else.
    EXPECT_EQ(cv::countNonZero(coverage), kFw * kFh);
    EXPECT_EQ(coverage.at<uchar>(60, 100), 255);
    EXPECT_EQ(coverage.at<uchar>(60 + kFh - 1, 100 + kFw - 1), 255);
    // The row above and the column right of the frame show the edges are exact, with no bleed.
    EXPECT_EQ(coverage.at<uchar>(59, 100), 0);
    EXPECT_EQ(coverage.at<uchar>(60, 100 + kFw), 0);

    ASSERT_TRUE(blend.getCoverage(bytes.data(), 320, 240));  // the whole canvas at half size
    // At half scale one frame covers about 19200 / 4 = 4800 pixels. The tolerance of 280 allows
    // for rounding along its edges.
    EXPECT_NEAR(cv::countNonZero(cv::Mat(240, 320, CV_8U, bytes.data(), static_cast<size_t>(paddedStride(320, 8)))),
                kFw * kFh / 4, kFw + kFh);
    EXPECT_FALSE(blend.getCoverage(bytes.data(), 100, 100, 600, 0, 100, 100));  // leaves the canvas
}

TEST(Canvas, SmallMovesAreNotQueuedTwice)
{
    const cv::Mat frame = simscene::Specimen({9, cv::Size(kFw, kFh)}).allInFocus();
    CLxBlend blend(eFmtRgb24, kFw, kFh, 640, 480, cv::Point(320, 240), ignoreEvents, nullptr);
    ASSERT_TRUE(blend.start());
    int x = 100, y = 100;
    EXPECT_TRUE(blend.pushFrameToBlend(frame, x, y));
    // A move of 160 / 20 = 8 pixels from the last queued position is refused.
    int nearX = 100 + kFw / 20, nearY = 100;
    EXPECT_FALSE(blend.pushFrameToBlend(frame, nearX, nearY));
    // A move of 160 / 5 = 32 pixels from the first frame is queued, because the refused push did
    // not become the reference.
    int farX = 100 + kFw / 5, farY = 100;
    EXPECT_TRUE(blend.pushFrameToBlend(frame, farX, farY));
}

TEST(Canvas, PatchesForAReferenceComeOnlyFromInsideTheCanvas)
{
    CLxBlend blend(eFmtRgb24, kFw, kFh, 640, 480, cv::Point(320, 240), ignoreEvents, nullptr);
    ASSERT_TRUE(blend.start());
    // A frame must keep a pixel to spare on the right and at the bottom.
    struct Row { int x, y; bool fits; };
    // Valid top-left corners run from 0 to 639 - 160 = 479 across and from 0 to 479 - 120 = 359
    // down. Corners at 480 or 360 touch the canvas edge and are refused, and so are negative ones.
    const Row rows[] = {{0, 0, true}, {639 - kFw, 479 - kFh, true}, {640 - kFw, 0, false},
                        {0, 480 - kFh, false}, {-1, 0, false}, {0, -1, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(blend.isOffsetInValid(r.x, r.y), !r.fits) << r.x << " " << r.y;
        cv::Mat patch;
        cv::Point offset;
        EXPECT_EQ(blend.getRoiImg(r.x, r.y, patch, &offset), r.fits) << r.x << " " << r.y;
        if (r.fits) {
            EXPECT_EQ(patch.size(), cv::Size(kFw, kFh));
            // The offset is the canvas position minus the start point (320, 240).
            EXPECT_EQ(offset, cv::Point(r.x - 320, r.y - 240));
        }
    }

    // After growing to the left and up, the same content is found at its new
    // canvas position with the same offset.
    const cv::Mat frame = simscene::Specimen({9, cv::Size(kFw, kFh)}).allInFocus();
    int x = 100, y = 100;
    ASSERT_TRUE(blend.pushFrameToBlend(frame, x, y));
    blend.waitIdle();
    int gx = -5, gy = -5;
    blend.expandImg(gx, gy);
    cv::Mat patch;
    cv::Point offset;
    // After growth the frame written at (100, 100) sits at (740, 580), four frame sizes further
    // on.
    ASSERT_TRUE(blend.getRoiImg(100 + 4 * kFw, 100 + 4 * kFh, patch, &offset));
    EXPECT_EQ(cv::norm(patch, frame, cv::NORM_INF), 0.0);
    EXPECT_EQ(offset, cv::Point(100 - 320, 100 - 240));
    // viewToOffset gives the same start-relative offset as getRoiImg for a canvas position.
    EXPECT_EQ(blend.viewToOffset(100 + 4 * kFw, 100 + 4 * kFh), offset);
}

TEST(FrameQueue, KeepsTheNewest21AndTakesTheSharpest)
{
    const cv::Mat sharp = simscene::Specimen({2, cv::Size(320, 240)}).allInFocus();
    cv::Mat soft;
    // A sigma of 30 blurs the scene far below the sharpness of the original.
    cv::GaussianBlur(sharp, soft, cv::Size(0, 0), 30.0);

    CLxFrameQueue queue;
    for (int i = 0; i < 25; ++i)
        queue.push(soft);
    // 25 pushes into a queue bounded at 21 leave 21 frames, and dropped() counts the other 4.
    EXPECT_EQ(queue.size(), 21u);
    EXPECT_EQ(queue.dropped(), 4);

    CLxFrameQueue choice;
    choice.push(soft);
    choice.push(sharp);
    choice.push(sharp.clone());  // as sharp: the older one wins
    double value = 0.0;
    // Comparing data pointers shows the first sharp Mat itself is returned, not its equally sharp
    // clone.
    EXPECT_EQ(choice.takeSharpest(value).data, sharp.data);
    EXPECT_GT(value, 0.0);
    // After takeSharpest only one of the three frames is left in the queue.
    EXPECT_EQ(choice.size(), 1u);
}
