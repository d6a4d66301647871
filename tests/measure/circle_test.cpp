// Circle shapes: centre and diameter from their points, the measures, the
// centre handle that moves and the rim handles that resize, the outline
// ring, the label stack, and circles with no extent or a far centre.
#include "measure/lxcircle.h"
#include "measure/lxshapefactory.h"
#include "shapefixture.h"

#include <memory>
#include <vector>

namespace {

using CircleTest = ShapeTest;

// It builds the shape through the factory and sets the points in order from index 0.
std::unique_ptr<LxShape> circle(eShapeType type, std::initializer_list<QPointF> pts)
{
    std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(type));
    int i = 0;
    for (const QPointF& p : pts)
        shape->setPt(i++, p);
    return shape;
}

struct MeasureRow {
    const char* what;
    eShapeType type;
    std::vector<QPointF> pts;
    double diameter;
    QRectF drawRect;
};

// Centre (100, 100) with rim (130, 140) is a 30-40-50 radius, so diameter 100 and box 50 to 150.
// Ends (100, 100) and (160, 180) are 100 apart about (130, 140), giving box 80, 90. Coinciding
// points give diameter 0 and a zero-size box at the point, but the collinear or coinciding
// three-point circles put it at the origin.
TEST_F(CircleTest, MeasuresFollowFromCentreAndDiameter)
{
    const double none = -1;
    const MeasureRow rows[] = {
        {"centre and rim", SHAPE_CIRCLE, {{100, 100}, {130, 140}}, 100, {50, 50, 100, 100}},
        {"two ends of a diameter", SHAPE_CIRCLE2PT, {{100, 100}, {160, 180}}, 100, {80, 90, 100, 100}},
        {"three rim points", SHAPE_CIRCLE3PT, {{150, 100}, {100, 150}, {50, 100}}, 100, {50, 50, 100, 100}},
        {"rim point on the centre", SHAPE_CIRCLE, {{100, 120}, {100, 120}}, 0, {100, 120, 0, 0}},
        {"two ends on one point", SHAPE_CIRCLE2PT, {{100, 120}, {100, 120}}, 0, {100, 120, 0, 0}},
        {"three points on a line", SHAPE_CIRCLE3PT, {{0, 0}, {50, 50}, {100, 100}}, 0, {0, 0, 0, 0}},
        {"three coinciding points", SHAPE_CIRCLE3PT, {{40, 40}, {40, 40}, {40, 40}}, 0, {0, 0, 0, 0}},
        {"one point", SHAPE_CIRCLE, {{100, 100}}, none, {0, 0, 0, 0}},
        {"two of three points", SHAPE_CIRCLE3PT, {{100, 100}, {150, 100}}, none, {0, 0, 0, 0}},
    };
    for (const MeasureRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(row.type));
        for (int i = 0; i < static_cast<int>(row.pts.size()); ++i)
            shape->setPt(i, row.pts[i]);
        EXPECT_NEAR(shape->getDiameter(), row.diameter, 1e-9);
        // A negative diameter means too few points: no perimeter, no area, no hit and no label
        // box.
        if (row.diameter < 0) {
            EXPECT_EQ(shape->getPerimeter(), -1);
            EXPECT_EQ(shape->getArea(), -1);
            EXPECT_FALSE(shape->isMoved(row.pts[0]));
            EXPECT_EQ(shape->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
        } else {
            // The perimeter is d * 3.1415926 and the area d² / 4 * 3.1415926, the same truncated
            // constant.
            EXPECT_NEAR(shape->getPerimeter(), row.diameter * 3.1415926, 1e-9);
            EXPECT_NEAR(shape->getArea(), row.diameter * row.diameter / 4 * 3.1415926, 1e-9);
        }
        EXPECT_EQ(shape->getDrawRect(), row.drawRect);
    }
}

// Even with no circle, the labels still stand at the first point and read zero, while the outline
// region is empty.
TEST_F(CircleTest, CollinearThreePointCircleStillLabelsZeroAboveItsFirstPoint)
{
    std::unique_ptr<LxShape> shape = circle(SHAPE_CIRCLE3PT, {{100, 300}, {150, 350}, {200, 400}});
    shape->m_label.shown = LABELBIT_AREA | LABELBIT_PERIMETER | LABELBIT_DIAMETER;
    EXPECT_EQ(shape->getLabelRoot(), QPointF(100, 300));
    EXPECT_EQ(shape->getLabelText(LABEL_DIAMETER, 0), " d = 0.00 px ");
    EXPECT_EQ(shape->getLabelText(LABEL_AREA, 0), QString(" A = 0.00 px%1 ").arg(QChar(0x00B2)));
    EXPECT_NE(shape->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(shape->getUpdateRegion(5).isEmpty());
}

// The one-centre circle and the three-point circle put labels at p0; the two-point circle puts
// them at the midpoint of its ends, (130, 140); one point gives the origin.
TEST_F(CircleTest, LabelRoots)
{
    EXPECT_EQ(circle(SHAPE_CIRCLE, {{100, 100}, {130, 140}})->getLabelRoot(), QPointF(100, 100));
    EXPECT_EQ(circle(SHAPE_CIRCLE2PT, {{100, 100}, {160, 180}})->getLabelRoot(), QPointF(130, 140));
    EXPECT_EQ(circle(SHAPE_CIRCLE3PT, {{150, 100}, {100, 150}, {50, 100}})->getLabelRoot(), QPointF(150, 100));
    EXPECT_EQ(circle(SHAPE_CIRCLE, {{100, 100}})->getLabelRoot(), QPointF(0, 0));
}

// The circle has radius 50 about (300, 300), where its labels stand. Each added label adds about
// one line within 2 px, the bottom stays the same, and the stack stays above y 301.
TEST_F(CircleTest, LabelStackGrowsLineByLine)
{
    std::unique_ptr<LxShape> shape = circle(SHAPE_CIRCLE, {{300, 300}, {350, 300}});
    const double lineHeight = shape->getLabelRect(" d ", 0).height();
    const QRectF one = shape->getLabelUpdateRect();
    shape->m_label.shown = LABELBIT_AREA | LABELBIT_PERIMETER | LABELBIT_DIAMETER;
    const QRectF three = shape->getLabelUpdateRect();
    shape->m_label.shown = LABELBIT_PERIMETER | LABELBIT_DIAMETER;
    const QRectF two = shape->getLabelUpdateRect();
    EXPECT_NEAR(one.height(), lineHeight, 2);
    EXPECT_NEAR(two.height(), 2 * lineHeight, 2);
    EXPECT_NEAR(three.height(), 3 * lineHeight, 2);
    EXPECT_EQ(three.bottom(), one.bottom());  // all stand on the centre
    EXPECT_LE(three.bottom(), 301);
    shape->m_label.shown = 0;
    EXPECT_EQ(shape->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
}

// A two-point circle adds a third handle at the midpoint, (150, 100). A three-point circle adds a
// fourth at its centre, (100, 100), only once its third point exists; m_resizeRects holds what
// getResizeRects last built.
TEST_F(CircleTest, HandlesAndTheirOrder)
{
    EXPECT_EQ(circle(SHAPE_CIRCLE, {{100, 100}, {150, 100}})->getResizeRects().size(), 2);
    std::unique_ptr<LxShape> two = circle(SHAPE_CIRCLE2PT, {{100, 100}, {200, 100}});
    const QList<QRectF> handles = two->getResizeRects();
    ASSERT_EQ(handles.size(), 3);
    EXPECT_EQ(handles[2].center(), QPointF(150, 100));
    std::unique_ptr<LxShape> three = circle(SHAPE_CIRCLE3PT, {{150, 100}, {100, 150}});
    EXPECT_EQ(three->getResizeRects().size(), 2);  // no centre handle while placing
    three->setPt(2, QPointF(50, 100));
    ASSERT_EQ(three->getResizeRects().size(), 4);
    EXPECT_EQ(three->m_resizeRects[3].center(), QPointF(100, 100));
}

struct PressRow {
    const char* what;
    eShapeType type;
    std::vector<QPointF> pts;
    QPointF press;
    bool resized;
    bool moved;
};

// The first rows use radius 100 about (200, 200). (200, 297) is within the band of the ring and is
// hit; (240, 200) inside and (200, 310) outside are not. A press on a rim handle counts as both a
// resize and a move.
TEST_F(CircleTest, CentreHandleMovesAndRimHandlesResize)
{
    const PressRow rows[] = {
        {"rim handle", SHAPE_CIRCLE, {{200, 200}, {300, 200}}, {300, 200}, true, true},
        {"centre handle", SHAPE_CIRCLE, {{200, 200}, {300, 200}}, {200, 200}, false, true},
        {"inside, off the ring", SHAPE_CIRCLE, {{200, 200}, {300, 200}}, {240, 200}, false, false},
        {"on the ring", SHAPE_CIRCLE, {{200, 200}, {300, 200}}, {200, 297}, false, true},
        {"outside", SHAPE_CIRCLE, {{200, 200}, {300, 200}}, {200, 310}, false, false},
        {"centre of a two-point circle", SHAPE_CIRCLE2PT, {{200, 200}, {300, 200}}, {250, 200}, false, true},
        {"centre of a three-point circle", SHAPE_CIRCLE3PT, {{300, 200}, {200, 100}, {100, 200}}, {200, 200}, false,
         true},
        // Overlapping handles: the lower index decides.
        {"small circle, centre handle 0 first", SHAPE_CIRCLE, {{200, 200}, {204, 200}}, {202, 200}, false, true},
        {"small two-point circle, end handle first", SHAPE_CIRCLE2PT, {{200, 200}, {204, 200}}, {202, 200}, true,
         true},
    };
    for (const PressRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(row.type));
        for (int i = 0; i < static_cast<int>(row.pts.size()); ++i)
            shape->setPt(i, row.pts[i]);
        // isResized is tested against handles built beforehand, so getResizeRects runs first.
        shape->getResizeRects();  // as a paint of the selected shape does
        EXPECT_EQ(shape->isResized(row.press), row.resized);
        EXPECT_EQ(shape->isMoved(row.press), row.moved);
    }
}

TEST_F(CircleTest, HiddenOrLockedCircleIsNeverHit)
{
    std::unique_ptr<LxShape> shape = circle(SHAPE_CIRCLE2PT, {{200, 200}, {300, 200}});
    shape->getResizeRects();
    // The first pass hides the shape while unlocked; the second shows it but locks it. Each pass
    // leaves every press a miss.
    for (int hide = 0; hide < 2; ++hide) {
        shape->m_visible = hide == 1;
        shape->m_locked = hide == 1;
        for (const QPointF& p : {QPointF(200, 200), QPointF(250, 200), QPointF(250, 150)}) {
            EXPECT_FALSE(shape->isResized(p));
            EXPECT_FALSE(shape->isMoved(p));
        }
    }
}

// With radius 2 the 5 px band covers the centre, so the ring region is a whole disc out to about 7
// px.
TEST_F(CircleTest, TinyCircleIsHitAsAWholeDisc)
{
    std::unique_ptr<LxShape> shape = circle(SHAPE_CIRCLE, {{200, 200}, {202, 200}});
    const QRegion ring = shape->getUpdateRegion(5);
    EXPECT_TRUE(ring.contains(QPoint(200, 200)));
    EXPECT_TRUE(ring.contains(QPoint(205, 200)));
    EXPECT_FALSE(ring.contains(QPoint(210, 200)));
}

// The first circle's rim reaches (500, 400) from a centre a million pixels up; the triple bows
// 0.001 px. Both must be hit within 3 px of that line but not 20 px off, with the region kept
// within bounds.
TEST_F(CircleTest, CircleFarBeyondTheImageIsHitOnlyAlongItsRim)
{
    // A huge circle whose rim crosses the image, and a nearly straight triple.
    const std::unique_ptr<LxShape> shapes[] = {
        circle(SHAPE_CIRCLE, {{500, -1e6}, {500, 400}}),
        circle(SHAPE_CIRCLE3PT, {{100, 400}, {500, 400.001}, {900, 400}}),
    };
    for (const std::unique_ptr<LxShape>& shape : shapes) {
        SCOPED_TRACE(shape->m_type);
        EXPECT_TRUE(shape->isMoved(QPointF(500, 400)));
        EXPECT_TRUE(shape->isMoved(QPointF(500, 403)));
        EXPECT_TRUE(shape->isMoved(QPointF(100, 400)));
        EXPECT_FALSE(shape->isMoved(QPointF(500, 420)));
        EXPECT_FALSE(shape->isMoved(QPointF(500, 380)));
        const QRect bounds = shape->getUpdateRegion(5).boundingRect();
        EXPECT_GE(bounds.left(), -1000);
        EXPECT_LE(bounds.right(), 2000);
    }
}

// Moving shifts the centre from (100, 100) to (110, 120); hFlip sends x to 998 - x and keeps the
// diameter 100.
TEST_F(CircleTest, MovesAndFlipsGoThroughThePoints)
{
    std::unique_ptr<LxShape> shape = circle(SHAPE_CIRCLE3PT, {{150, 100}, {100, 150}, {50, 100}});
    shape->moveDiff(QPointF(10, 20));
    EXPECT_EQ(shape->getCenterPt(), QPointF(110, 120));
    shape->hFlip();
    EXPECT_EQ(shape->getCenterPt(), QPointF(998 - 110, 120));
    EXPECT_NEAR(shape->getDiameter(), 100, 1e-9);
}

}  // namespace
