// Point, text, scale bar and calibration line.
#include "measure/lxmarks.h"
#include "shapefixture.h"

#include <memory>

namespace {

using MarksTest = ShapeTest;

TEST_F(MarksTest, PointIsHitInsideItsCross)
{
    LxPoint point;
    // A default point has no position, so its draw rect is empty and it is hit nowhere.
    EXPECT_EQ(point.getDrawRect(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(point.getPosition(), QPointF(0, 0));
    EXPECT_FALSE(point.isMoved(QPointF(0, 0)));

    point.m_penWidth = 2;
    point.setPt(0, QPointF(50, 50));
    // With pen width 2, the cross reaches 7 pixels around (50, 50), from 43 to 57. (56, 50) is
    // inside and (58, 50) is outside.
    EXPECT_EQ(point.getDrawRect(), QRectF(43, 43, 14, 14));
    EXPECT_EQ(point.getPosition(), QPointF(50, 50));
    EXPECT_EQ(point.getCenterPt(), QPointF(50, 50));
    EXPECT_TRUE(point.isMoved(QPointF(56, 50)));
    EXPECT_FALSE(point.isMoved(QPointF(58, 50)));
    EXPECT_FALSE(point.isResized(QPointF(50, 50)));
    // A margin of 5 widens 43..57 to 38..62. QRect's inclusive corner makes that (61, 61).
    EXPECT_EQ(point.getUpdateRegion(5).boundingRect(), QRect(QPoint(38, 38), QPoint(61, 61)));

    // Locked or invisible points are never hit.
    point.m_locked = true;
    EXPECT_FALSE(point.isMoved(QPointF(50, 50)));
    point.m_locked = false;
    point.m_visible = false;
    EXPECT_FALSE(point.isMoved(QPointF(50, 50)));
}

TEST_F(MarksTest, PointLabelShowsItsPosition)
{
    calibrate(1e4, UNIT_MM);
    auto point = withPoints<LxPoint>({{50, 125}});
    // At this calibration, pixel (50, 125) reads (5.00, 12.50) mm.
    EXPECT_EQ(point->getLabelText(LABEL_POSITION, 0), " (5.00,12.50) mm ");
    const QRectF box = point->getLabelUpdateRect();
    EXPECT_GT(box.width(), 0);
    EXPECT_NEAR(box.bottom(), 125, 1);
    // A hidden label has an empty update rect.
    point->m_label.shown = 0;
    EXPECT_EQ(point->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
}

TEST_F(MarksTest, TextBoxIsHitAnywhereInside)
{
    auto text = withPoints<LxText>({{10, 10}, {110, 40}});
    EXPECT_TRUE(text->getText().isEmpty());
    text->setText("a label");
    EXPECT_EQ(text->getText(), "a label");
    EXPECT_TRUE(text->isMoved(QPointF(100, 35)));
    // Points a few pixels outside the box, like (6, 6), still hit. (117, 25), seven to the right,
    // does not.
    EXPECT_TRUE(text->isMoved(QPointF(6, 6)));
    EXPECT_FALSE(text->isMoved(QPointF(117, 25)));
    EXPECT_EQ(text->getResizeRects().size(), 8);
    EXPECT_EQ(text->m_label.supported, 0);
    EXPECT_EQ(text->getLabelUpdateRect(), QRectF(0, 0, 0, 0));

    // A text box with only its first point is hit nowhere.
    auto placing = withPoints<LxText>({{10, 10}});
    EXPECT_FALSE(placing->isMoved(QPointF(10, 10)));
}

TEST_F(MarksTest, ScaleBarOfOneMillimetre)
{
    calibrate(2e6, UNIT_MM);
    // As the manager places it: the length first (1 mm at 2000 pixels a
    // millimetre), then the centre of the image.
    LxScaleBar bar;
    bar.setLength(2000);
    bar.setPt(0, QPointF(LxShape::m_fW / 2, LxShape::m_fH / 2));
    EXPECT_EQ(bar.getCenterPt(), QPointF(500, 400));
    // The ends lie half of 2000 to either side of x 500, and the ticks 12 above and below y 400.
    EXPECT_EQ(bar.m_externPts, (QList<QPointF>{{-500, 388}, {-500, 412}, {1500, 388}, {1500, 412}}));
    EXPECT_EQ(bar.getDrawRect(), QRectF(-500, 388, 2000, 24));
    EXPECT_EQ(bar.getLabelText(LABEL_LENGTH, 0), " 1 mm ");

    EXPECT_TRUE(bar.getResizeRects().isEmpty());
    EXPECT_FALSE(bar.isResized(QPointF(500, 400)));
    // (0, 402) is within the 24-pixel band. (0, 420) is 8 below it.
    EXPECT_TRUE(bar.isMoved(QPointF(0, 402)));
    EXPECT_TRUE(bar.isMoved(QPointF(1500, 410)));
    EXPECT_FALSE(bar.isMoved(QPointF(0, 420)));

    // The bar keeps a single point, so index 2 is ignored.
    bar.setPt(2, QPointF(0, 0));
    EXPECT_EQ(bar.m_pts.size(), 1);
    bar.moveDiff(QPointF(0, 100));
    // moveDiff shifts the tick ends too: (-500, 412) goes to (-500, 512).
    EXPECT_EQ(bar.getExternPt(1), QPointF(-500, 512));
}

TEST_F(MarksTest, ScaleBarWithoutPointHasNothing)
{
    LxScaleBar bar;
    bar.setLength(100);
    EXPECT_TRUE(bar.m_externPts.isEmpty());
    EXPECT_EQ(bar.getDrawRect(), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(bar.isMoved(QPointF(0, 0)));
    EXPECT_TRUE(bar.getUpdateRegion(5).isEmpty());
}

TEST_F(MarksTest, CalibrationLine)
{
    calibrate(1e6, UNIT_MM);  // the calibration line always speaks pixels
    LxCalibrationShape line;
    line.setPt(0, QPointF(0, 0));
    // With one point, the length is -1 and there are no ticks.
    EXPECT_EQ(line.getLength(), -1);
    EXPECT_TRUE(line.m_externPts.isEmpty());
    EXPECT_FALSE(line.isMoved(QPointF(0, 0)));
    line.setPt(1, QPointF(30, 40));
    // Indexes 3 and -1 are ignored, so two points remain.
    line.setPt(3, QPointF(9, 9));
    line.setPt(-1, QPointF(9, 9));
    ASSERT_EQ(line.m_pts.size(), 2);
    // A 30, 40 offset gives a 3-4-5 length of 50. The label root is the midpoint.
    EXPECT_DOUBLE_EQ(line.getLength(), 50);
    EXPECT_EQ(line.getCalibrationText(), "50.00 px");
    EXPECT_EQ(line.getLabelRoot(), QPointF(15, 20));
    // Ticks of 60 pixels across the line.
    ASSERT_EQ(line.m_externPts.size(), 4);
    // The ticks reach 30 to each side along the normal (-0.8, 0.6). From (0, 0) that gives (-24,
    // 18), and from (30, 40) it gives (54, 22).
    EXPECT_NEAR(line.getExternPt(0).x(), -24, 1e-9);
    EXPECT_NEAR(line.getExternPt(0).y(), 18, 1e-9);
    EXPECT_NEAR(line.getExternPt(3).x(), 54, 1e-9);
    EXPECT_NEAR(line.getExternPt(3).y(), 22, 1e-9);

    LxCalibrationShape vertical;
    vertical.setPt(0, QPointF(10, 0));
    vertical.setPt(1, QPointF(10, 100));
    // For a vertical line at x 10, the ticks run from -20 to 40.
    EXPECT_EQ(vertical.m_externPts, (QList<QPointF>{{-20, 0}, {40, 0}, {-20, 100}, {40, 100}}));
    EXPECT_TRUE(vertical.isMoved(QPointF(-18, 100)));

    LxCalibrationShape odd;
    odd.setPt(0, QPointF(0, 0));
    odd.setPt(1, QPointF(123.456, 0));
    // The text rounds to two decimals.
    EXPECT_EQ(odd.getCalibrationText(), "123.46 px");
}

}  // namespace
