// Two-circle shapes and the annulus: the ring's measures, the radii that the
// two-circle shapes report under their diameter labels, the centres of the
// three-point circles and their handles, and the label stacks.
#include "measure/lxcircle.h"
#include "measure/lxshapefactory.h"
#include "measure/lxtwocircle.h"
#include "shapefixture.h"

#include <QLineF>

#include <cmath>
#include <memory>

namespace {

using TwoCircleTest = ShapeTest;

// The expected ring areas below are written as multiples of this constant.
const double kPi = 3.1415926;

// One annulus case: the three points set in order (centre, first rim, second rim), then the
// expected diameters, ring area and distance.
struct AnnulusRow {
    const char* what;
    QPointF centre, rim1, rim2;
    double d1, d2, area, distance;
};

TEST_F(TwoCircleTest, AnnulusMeasuresTheRingWhicheverCircleIsLarger)
{
    // First row traced: rim (250, 200) is 50 from the centre, so d1 = 100; rim (200, 230) is 30
    // away, so d2 = 60. Area is kPi * (50² - 30²) = kPi * 1600, and distance is 50 - 30 = 20. The
    // swapped row expects the same area and distance, so both come from the larger circle less the
    // smaller.
    const AnnulusRow rows[] = {
        {"second circle inside", {200, 200}, {250, 200}, {200, 230}, 100, 60, kPi * (2500 - 900), 20},
        {"second circle outside", {200, 200}, {200, 230}, {250, 200}, 60, 100, kPi * (2500 - 900), 20},
        {"equal circles", {200, 200}, {250, 200}, {200, 150}, 100, 100, 0, 0},
        {"both rims on the centre", {200, 200}, {200, 200}, {200, 200}, 0, 0, 0, 0},
    };
    for (const AnnulusRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto ring = withPoints<LxAnnulus>({row.centre, row.rim1, row.rim2});
        EXPECT_NEAR(ring->getDiameter(), row.d1, 1e-9);
        EXPECT_NEAR(ring->getDiameter2(), row.d2, 1e-9);
        EXPECT_NEAR(ring->getArea(), row.area, 1e-6);
        EXPECT_NEAR(ring->getDistance(), row.distance, 1e-9);
        EXPECT_EQ(ring->getLabelRoot(), row.centre);
        EXPECT_EQ(ring->getCenterPt(), row.centre);
        // The draw rect is the square round the larger circle: for the first row r = 50, giving
        // QRectF(150, 150, 100, 100).
        const double r = std::max(row.d1, row.d2) / 2;
        EXPECT_EQ(ring->getDrawRect(), QRectF(row.centre.x() - r, row.centre.y() - r, 2 * r, 2 * r));
    }
}

TEST_F(TwoCircleTest, AnnulusWithTwoPoints)
{
    // With only the centre and one rim placed, the second circle's measures are all -1 and there
    // is no label box. The draw rect and the update region already cover the first circle.
    auto ring = withPoints<LxAnnulus>({{200, 200}, {250, 200}});
    EXPECT_NEAR(ring->getDiameter(), 100, 1e-9);
    EXPECT_EQ(ring->getDiameter2(), -1);
    EXPECT_EQ(ring->getArea(), -1);
    EXPECT_EQ(ring->getDistance(), -1);
    EXPECT_FALSE(ring->isMoved(QPointF(250, 200)));
    EXPECT_EQ(ring->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(ring->getDrawRect(), QRectF(150, 150, 100, 100));
    EXPECT_TRUE(ring->getUpdateRegion(5).contains(QPoint(250, 200)));
}

TEST_F(TwoCircleTest, AnnulusLabelsD2BelowD1)
{
    auto ring = withPoints<LxAnnulus>({{200, 300}, {250, 300}, {200, 330}});
    // Index 2 asks for the d2 line and 1 for d1. The fixture is uncalibrated, so values show in px
    // with two decimals, padded by one space on each side.
    EXPECT_EQ(ring->getLabelText(LABEL_DIAMETER, 2), " d2 = 60.00 px ");
    EXPECT_EQ(ring->getLabelText(LABEL_DIAMETER, 1), " d1 = 100.00 px ");
    const QRectF box = ring->getLabelUpdateRect();
    // The label update box must hold the d1 line at row 1 and the d2 line at row 0.
    EXPECT_TRUE(box.contains(ring->getLabelRect(ring->getLabelText(LABEL_DIAMETER, 1), 1).toAlignedRect()));
    EXPECT_TRUE(box.contains(ring->getLabelRect(ring->getLabelText(LABEL_DIAMETER, 2), 0).toAlignedRect()));

    // Hit on either circle, not between them.
    EXPECT_TRUE(ring->isMoved(QPointF(250, 300)));
    EXPECT_TRUE(ring->isMoved(QPointF(200, 330)));
    // (240, 300) is 40 from the centre, between the radii 30 and 50, so it touches neither circle.
    EXPECT_FALSE(ring->isMoved(QPointF(240, 300)));
}

TEST_F(TwoCircleTest, TwoCirclesReportRadiiUnderTheirDiameterLabels)
{
    // Circle 1 has centre (100, 100) and rim (150, 100), radius 50; circle 2 has centre (300, 100)
    // and rim (300, 130), radius 30. getDiameter gives 50, the radius. The distance is centre to
    // centre, 200, and the label root is its midpoint (200, 100). The draw rect runs x 50..330
    // (100 - 50 to 300 + 30) and y 50..150.
    auto two = withPoints<LxTwoCircles>({{100, 100}, {150, 100}, {300, 100}, {300, 130}});
    EXPECT_NEAR(two->getDiameter(), 50, 1e-9);
    EXPECT_NEAR(two->getDiameter2(), 30, 1e-9);
    EXPECT_NEAR(two->getDistance(), 200, 1e-9);
    EXPECT_EQ(two->getLabelRoot(), QPointF(200, 100));
    EXPECT_EQ(two->getDrawRect(), QRectF(50, 50, 280, 100));
    EXPECT_EQ(two->getLabelText(LABEL_DIAMETER, 1), " d1 = 50.00 px ");

    // An LxCircle on the same two points reports the full diameter, 100, against the 50 above.
    auto single = withPoints<LxCircle>({{100, 100}, {150, 100}});
    EXPECT_NEAR(single->getDiameter(), 100, 1e-9);

    tagShapeItem item;
    // Item 0 carries circle 1's value, 50, and the centre distance.
    two->getInfo(0, &item);
    EXPECT_NEAR(item.diameter, 50, 1e-9);
    EXPECT_NEAR(item.distance, 200, 1e-9);
}

TEST_F(TwoCircleTest, TwoCirclesWhilePlacingAndWithOneCentre)
{
    // The second circle has a centre but no rim yet, so its measures are -1 and the draw rect is
    // empty. The update region already covers the centre line from (100, 100) to (300, 100).
    auto two = withPoints<LxTwoCircles>({{100, 100}, {150, 100}, {300, 100}});
    EXPECT_EQ(two->getDiameter(), -1);
    EXPECT_EQ(two->getDistance(), -1);
    EXPECT_EQ(two->getDrawRect(), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(two->isMoved(QPointF(200, 100)));
    EXPECT_TRUE(two->getUpdateRegion(5).contains(QPoint(200, 100)));  // the centre line

    // The second centre and rim both sit on (100, 100): radius 0 and D = 0. The draw rect is
    // circle 1's square alone, 50..150.
    auto same = withPoints<LxTwoCircles>({{100, 100}, {150, 100}, {100, 100}, {100, 100}});
    EXPECT_EQ(same->getLabelText(LABEL_DISTANCE, 0), " D = 0.00 px ");
    EXPECT_EQ(same->getDiameter2(), 0);
    EXPECT_EQ(same->getDrawRect(), QRectF(50, 50, 100, 100));
}

// Sets six rim points, three per circle; each centre is derived once the third point of its triple
// is set.
std::unique_ptr<Lx3PtTwoCircles> twoRimCircles()
{
    // Circle 1 about (100, 100) with radius 50, circle 2 about (300, 300) with radius 100.
    auto shape = std::make_unique<Lx3PtTwoCircles>();
    // The first three points are each 50 from (100, 100); the last three are each 100 from (300,
    // 300).
    const QPointF pts[] = {{150, 100}, {100, 150}, {50, 100}, {400, 300}, {300, 400}, {200, 300}};
    for (int i = 0; i < 6; ++i)
        shape->setPt(i, pts[i]);
    return shape;
}

TEST_F(TwoCircleTest, ThreePointCirclesFindTheirCentres)
{
    auto shape = std::make_unique<Lx3PtTwoCircles>();
    shape->setPt(0, QPointF(150, 100));
    shape->setPt(1, QPointF(100, 150));
    // Two rim points do not fix a circle, so no centre exists until the third.
    EXPECT_TRUE(shape->m_distPts.isEmpty());
    shape->setPt(2, QPointF(50, 100));
    ASSERT_EQ(shape->m_distPts.size(), 1);
    EXPECT_EQ(shape->getDistPt(0), QPointF(100, 100));
    // One circle gives four handles; two circles give eight, of which the last two sit on the
    // centres (checked below).
    EXPECT_EQ(shape->getResizeRects().size(), 4);
    // Circle 1's bounding square is 100 ± 50 on each axis.
    EXPECT_EQ(shape->getRect1(), QRectF(50, 50, 100, 100));
    EXPECT_EQ(shape->getDiameter(), -1);

    shape = twoRimCircles();
    ASSERT_EQ(shape->m_distPts.size(), 2);
    EXPECT_EQ(shape->getDistPt(1), QPointF(300, 300));
    EXPECT_NEAR(shape->getDiameter(), 50, 1e-9);
    EXPECT_NEAR(shape->getDiameter2(), 100, 1e-9);
    // Centre to centre is (200, 200) apart, so sqrt(200² + 200²) = sqrt(80000) ≈ 282.84.
    EXPECT_NEAR(shape->getDistance(), std::sqrt(80000.0), 1e-9);
    // The draw rect spans the two centres, (100, 100) to (300, 300), not the circles' outer
    // bounds; its midpoint is the centre point.
    EXPECT_EQ(shape->getDrawRect(), QRectF(100, 100, 200, 200));
    EXPECT_EQ(shape->getCenterPt(), QPointF(200, 200));
    EXPECT_EQ(shape->getLabelRoot(), QPointF(200, 200));
    const QList<QRectF> handles = shape->getResizeRects();
    ASSERT_EQ(handles.size(), 8);
    EXPECT_EQ(handles[6].center(), QPointF(100, 100));
    EXPECT_EQ(handles[7].center(), QPointF(300, 300));

    // A rim handle moves its point and the centre follows.
    shape->setPt(4, QPointF(300, 250));
    // Rims (400, 300), (300, 250) and (200, 300) put the centre at x = 300. Equal distances give
    // (y - 250)² = 100² + (y - 300)², so y = 375.
    EXPECT_NEAR(shape->getDistPt(1).y(), 375, 1e-9);
}

TEST_F(TwoCircleTest, CentreHandlesMoveAWholeCircleWithinTheImage)
{
    auto shape = twoRimCircles();
    // Circle 1's points are saved here, to show a drag on circle 2's centre leaves them alone.
    const QList<QPointF> first = shape->m_pts.mid(0, 3);
    // The whole circle moves with its centre handle, but is pushed back so its points stay inside
    // the 1000-wide image. Point 3 sits 100 right of the centre, so it stops at x = 1000 and the
    // centre at 900. The in-range y, 310, is kept.
    shape->setPt(7, QPointF(2000, 310));  // beyond the right edge
    EXPECT_EQ(shape->getPt(3), QPointF(1000, 310));
    EXPECT_EQ(shape->getDistPt(1), QPointF(900, 310));
    EXPECT_EQ(shape->m_pts.mid(0, 3), first);

    // Circle 1's points lie 50 left, 50 right and 50 below the centre, none above. The clamp
    // therefore stops the centre at x = 50 and y = 0. The clamp follows the points, not the full
    // circle.
    shape->setPt(6, QPointF(-500, -500));
    EXPECT_EQ(shape->getDistPt(0), QPointF(50, 0));
    EXPECT_NEAR(shape->getDiameter(), 50, 1e-9);
}

TEST_F(TwoCircleTest, CollinearTripleMakesACircleWithoutRadius)
{
    auto shape = std::make_unique<Lx3PtTwoCircles>();
    // The second triple lies on one line, so it fixes no circle: the centre stays at its first
    // point, Rect2 is empty and d2 is 0.
    const QPointF pts[] = {{150, 100}, {100, 150}, {50, 100}, {200, 300}, {300, 300}, {400, 300}};
    for (int i = 0; i < 6; ++i)
        shape->setPt(i, pts[i]);
    EXPECT_EQ(shape->getDistPt(1), QPointF(200, 300));
    EXPECT_EQ(shape->getRect2(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(shape->getDiameter2(), 0);
    // Shows the diameter labels, so the d2 text can be read.
    shape->m_label.shown = LABELBIT_DIAMETER;
    EXPECT_EQ(shape->getLabelText(LABEL_DIAMETER, 2), " d2 = 0.00 px ");
    // Hit on circle 1 and the centre line only.
    EXPECT_TRUE(shape->isMoved(QPointF(150, 200)));
    EXPECT_TRUE(shape->isMoved(QPointF(100, 50)));
    EXPECT_FALSE(shape->isMoved(QPointF(300, 300)));
}

TEST_F(TwoCircleTest, DistanceLineStandsBelowTheDiameterLines)
{
    auto shape = twoRimCircles();
    // With both bits set, three lines stack: D at row 0, d2 at row 1, d1 at row 2.
    shape->m_label.shown = LABELBIT_DISTANCE | LABELBIT_DIAMETER;
    const QRectF box = shape->getLabelUpdateRect();
    const QRectF d = shape->getLabelRect(shape->getLabelText(LABEL_DISTANCE, 0), 0);
    const QRectF d2 = shape->getLabelRect(shape->getLabelText(LABEL_DIAMETER, 2), 1);
    const QRectF d1 = shape->getLabelRect(shape->getLabelText(LABEL_DIAMETER, 1), 2);
    for (const QRectF& line : {d, d2, d1})
        EXPECT_TRUE(box.contains(line.toAlignedRect()));
    // The box is about three lines tall, within 3 pixels.
    EXPECT_NEAR(box.height(), 3 * d.height(), 3);

    // With no label bits shown, the label box is empty.
    shape->m_label.shown = 0;
    EXPECT_EQ(shape->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
}

TEST_F(TwoCircleTest, CopiesKeepTheCentres)
{
    auto shape = twoRimCircles();
    // The factory returns a raw pointer that the unique_ptr takes over. The copy must keep the
    // concrete type and the derived centres, not only the rim points.
    std::unique_ptr<LxShape> copy(LxShapeFactory::copyShape(shape.get()));
    ASSERT_NE(dynamic_cast<Lx3PtTwoCircles*>(copy.get()), nullptr);
    EXPECT_EQ(copy->m_distPts, shape->m_distPts);
    EXPECT_NEAR(copy->getDistance(), shape->getDistance(), 1e-12);
}

}  // namespace
