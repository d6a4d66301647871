// The depth-of-field page: the fused result on its canvas, the live inset
// whose height follows the frame, dragging the inset to another corner, and
// what switching processing off leaves behind.
#include "viewsfixture.h"

#include "base/filedialog.h"

#include "views/lxadditionwidget.h"
#include "views/lxedfview.h"
#include "views/lxedfwidget.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QLayout>
#include <QMouseEvent>
#include <QUndoStack>

#include <vector>

namespace {

class EdfTest : public ViewsTest {
protected:
    // A canvas of that size with its inset laid out in the corner.
    static void layOut(LxEdfWidget* canvas, QSize size)
    {
        canvas->resize(size);
        settle(canvas);
    }
    // Lays the inset out where the canvas last put it.
    static void settle(LxEdfWidget* canvas)
    {
        canvas->layout()->invalidate();
        canvas->layout()->activate();
    }
    // A mouse event on the inset at a point of the canvas.
    static void mouse(LxEdfWidget* canvas, QEvent::Type type, QPoint onCanvas)
    {
        LxAdditionWidget* inset = canvas->inset();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, inset->mapFromParent(onCanvas), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(inset, &event);
    }
    // The corners the inset names at the end of each drag, as they come.
    std::vector<int>& corners(LxEdfWidget* canvas)
    {
        m_corners.clear();
        QObject::connect(canvas->inset(), &LxAdditionWidget::regionDidChange,
                         [this](ePOS corner) { m_corners.push_back(corner); });
        return m_corners;
    }
    static std::vector<uchar> frame(int stride, int height) { return std::vector<uchar>(stride * height, 50); }

private:
    std::vector<int> m_corners;
};

TEST_F(EdfTest, InsetHeightFollowsTheFrameAndItsPictureIsKept)
{
    LxEdfView page(nullptr, POS_BOTTOMLEFT);
    LxAdditionWidget* inset = page.canvas()->inset();
    std::vector<uchar> hd = frame(1920 * 3, 1080);
    hd[1079 * 1920 * 3 + 1919 * 3] = 9;
    page.present(hd.data(), 1920, 1080);
    EXPECT_EQ(inset->size(), QSize(300, 168));  // 168.75 truncated
    ASSERT_EQ(inset->image().size(), QSize(1920, 1080));
    EXPECT_EQ(inset->image().pixel(1919, 1079), qRgb(9, 50, 50));
    const uchar* bits = inset->image().constBits();
    page.present(hd.data(), 1920, 1080);
    EXPECT_EQ(inset->image().constBits(), bits) << "a frame of the same size reuses the picture";

    // 5 pixels of 3 bytes fill rows of 16 bytes; the fill is never shown.
    std::vector<uchar> small(16 * 2, 0xEE);
    small[16 + 12] = 7;
    page.present(small.data(), 5, 2);
    EXPECT_EQ(inset->size(), QSize(300, 120));
    EXPECT_EQ(inset->image().size(), QSize(5, 2));
    EXPECT_EQ(inset->image().pixel(4, 1), qRgb(7, 0xEE, 0xEE));
}

TEST_F(EdfTest, FirstFramePaintsOverAGreyPicture)
{
    LxAdditionWidget inset(nullptr, POS_TOPLEFT);
    inset.initSize(4, 3);
    EXPECT_EQ(inset.image().pixel(3, 2), qRgb(171, 171, 171));
    EXPECT_EQ(inset.image().format(), QImage::Format_RGB888);
}

TEST_F(EdfTest, DraggingTheInsetChoosesACorner)
{
    struct Case {
        ePOS start;
        QPoint dragTo;   // on a 1000 x 800 canvas, inset 300 x 168
        QRect zone;      // the highlight during the drag
        QPoint settled;  // the inset's place after the release
    };
    const Case cases[] = {
        {POS_BOTTOMLEFT, {900, 50}, {700, 0, 300, 168}, {700, 0}},
        {POS_BOTTOMLEFT, {50, 50}, {0, 0, 300, 168}, {0, 0}},
        {POS_TOPRIGHT, {950, 700}, {700, 632, 300, 168}, {700, 632}},
        {POS_TOPLEFT, {10, 799}, {0, 632, 300, 168}, {0, 632}},
        {POS_BOTTOMRIGHT, {500, 400}, {}, {700, 632}},  // the middle: stays
    };
    for (const Case& c : cases) {
        LxEdfView page(nullptr, c.start);
        LxEdfWidget* canvas = page.canvas();
        std::vector<uchar> hd = frame(1920 * 3, 1080);
        page.present(hd.data(), 1920, 1080);
        layOut(canvas, {1000, 800});
        const std::vector<int>& done = corners(canvas);

        const QPoint from = canvas->inset()->geometry().center();
        mouse(canvas, QEvent::MouseButtonPress, from);
        mouse(canvas, QEvent::MouseMove, c.dragTo);
        EXPECT_EQ(canvas->highlight(), c.zone) << c.dragTo.x() << "," << c.dragTo.y();
        mouse(canvas, QEvent::MouseButtonRelease, c.dragTo);
        settle(canvas);
        EXPECT_FALSE(canvas->highlight().isValid());
        EXPECT_EQ(canvas->inset()->pos(), c.settled);
        EXPECT_EQ(done.size(), c.zone.isValid() ? 1u : 0u);
    }
}

TEST_F(EdfTest, AClickWithoutMovingNamesTheCurrentCorner)
{
    LxEdfView page(nullptr, POS_TOPRIGHT);
    LxEdfWidget* canvas = page.canvas();
    std::vector<uchar> hd = frame(1920 * 3, 1080);
    page.present(hd.data(), 1920, 1080);
    layOut(canvas, {1000, 800});
    const std::vector<int>& done = corners(canvas);
    const QPoint at = canvas->inset()->geometry().center();
    mouse(canvas, QEvent::MouseButtonPress, at);
    mouse(canvas, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(done, std::vector<int>{POS_TOPRIGHT});
    settle(canvas);
    EXPECT_EQ(canvas->inset()->pos(), QPoint(700, 0));
}

TEST_F(EdfTest, OnASmallCanvasTheEarlierZoneWins)
{
    // 500 x 300: the left zones overlap from y 132 to 167.
    LxEdfView page(nullptr, POS_TOPRIGHT);
    LxEdfWidget* canvas = page.canvas();
    std::vector<uchar> hd = frame(1920 * 3, 1080);
    page.present(hd.data(), 1920, 1080);
    layOut(canvas, {500, 300});
    mouse(canvas, QEvent::MouseButtonPress, canvas->inset()->geometry().center());
    mouse(canvas, QEvent::MouseMove, {100, 150});
    EXPECT_EQ(canvas->highlight(), QRect(0, 132, 300, 168)) << "bottom-left before top-left";
    mouse(canvas, QEvent::MouseMove, {400, 150});
    EXPECT_EQ(canvas->highlight(), QRect(200, 0, 300, 168)) << "top-right before bottom-right";
}

TEST_F(EdfTest, EndingHidesTheInsetAndForgetsTheEditsButNotTheResult)
{
    LxEdfView page(nullptr, POS_BOTTOMLEFT);
    page.setInitSize(64, 48);
    page.setProcessing(true);
    EXPECT_FALSE(page.canvas()->inset()->isHidden());
    LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
    line->setPt(0, QPointF(1, 1));
    line->setPt(1, QPointF(40, 1));
    page.getMManager()->addShape(line);
    ASSERT_TRUE(page.getMManager()->undoStack()->canUndo());

    page.setProcessing(false);
    EXPECT_FALSE(page.isProcessing());
    EXPECT_TRUE(page.canvas()->inset()->isHidden());
    EXPECT_FALSE(page.getMManager()->undoStack()->canUndo());
    EXPECT_EQ(page.getMManager()->getShapeListRef().size(), 1) << "the shapes stay";
    EXPECT_TRUE(page.saveEnabled()) << "unsaved until saved once";
}

// A saved result is saved again to its own file, and an edit after the save
// makes it unsaved again.
TEST_F(EdfTest, ASavedResultKeepsItsFileForTheNextSave)
{
    QTemporaryDir dir;
    LxEdfView page(nullptr, POS_BOTTOMLEFT);
    page.setInitSize(64, 48);
    QImage result(64, 48, QImage::Format_RGB888);
    result.fill(Qt::darkGreen);
    page.canvas()->present(result);
    EXPECT_FALSE(page.wasSaved());

    const QString path = dir.filePath("result.png");
    ASSERT_TRUE(page.saveWithFilePath(path, true));
    EXPECT_TRUE(page.wasSaved());
    EXPECT_FALSE(page.saveEnabled());
    EXPECT_EQ(page.getSavePath(), path);

    LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
    line->setPt(0, QPointF(1, 1));
    line->setPt(1, QPointF(40, 1));
    page.getMManager()->addShape(line);
    EXPECT_TRUE(page.saveEnabled()) << "an edit after the save is unsaved";
}

}  // namespace
