// The arc through three points: its start and end angles, span, length,
// diameter and bounding box, the chain of squares it is hit along, and the
// straight or coinciding triples that make no arc.
#include "measure/lxarc.h"
#include "shapefixture.h"

#include <cmath>
#include <memory>

namespace {

using ArcTest = ShapeTest;

// Each row gives three points in order and the expected angles in degrees; when the arc passes 0
// degrees the end runs past 360 (here 576.8699), so end minus start is always the span.
struct ArcRow {
    const char* what;
    QPointF p0, p1, p2;
    double start, end;
    QRectF box;
};

// Every row's points lie on the circle of radius 10 about the origin, so each arc must report
// diameter 20, and its length must be diameter times 3.1415926 times span over 360.
TEST_F(ArcTest, ArcThroughThreePoints)
{
    // Screen y grows downward, so (0, -10) is at 90 degrees and the upper half runs 0 to 180.
    // Across 0: (8, 6) is at 323.1301, and (-8, 6) at 216.8699 is lifted by 360 to 576.8699,
    // giving a span of 253.7398 over the top. In the swapped quarter p0 sits at 90 degrees, yet
    // the pair reads 0 then 90, so the reported order does not follow the order of the points.
    const ArcRow rows[] = {
        {"upper half", {10, 0}, {0, -10}, {-10, 0}, 0, 180, {-10, -10, 20, 10}},
        {"lower half", {10, 0}, {0, 10}, {-10, 0}, 180, 360, {-10, 0, 20, 10}},
        {"across 0 degrees", {8, 6}, {0, -10}, {-8, 6}, 323.1301, 576.8699, {-10, -10, 20, 16}},
        {"quarter, ends swapped", {0, -10}, {6, -8}, {10, 0}, 0, 90, {0, -10, 10, 10}},
    };
    for (const ArcRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto arc = withPoints<LxArc>({row.p0, row.p1, row.p2});
        double start = 0;
        double end = 0;
        arc->getAng(start, end);
        EXPECT_NEAR(start, row.start, 1e-3);
        EXPECT_NEAR(end, row.end, 1e-3);
        // The expected span comes from the row, not from the arc, so angle and length are checked
        // against the row's own numbers.
        const double span = row.end - row.start;
        EXPECT_NEAR(arc->getAngle(), span, 1e-3);
        EXPECT_NEAR(arc->getDiameter(), 20, 1e-6);
        // For the upper half, 20 * 3.1415926 * 180 / 360 gives 31.415926.
        EXPECT_NEAR(arc->getLength(), 20 * 3.1415926 * span / 360, 1e-4);
        const QRectF box = arc->getDrawRect();
        EXPECT_NEAR(box.x(), row.box.x(), 1e-6);
        EXPECT_NEAR(box.y(), row.box.y(), 1e-6);
        EXPECT_NEAR(box.width(), row.box.width(), 1e-6);
        EXPECT_NEAR(box.height(), row.box.height(), 1e-6);
        // The label root is the first point in every row.
        EXPECT_EQ(arc->getLabelRoot(), row.p0);
    }
}

// Exact equality pins the truncated constant: 20 * 3.1415926 / 2 is 31.415926, not 10π.
TEST_F(ArcTest, HalfCircleLengthUsesTheShortConstant)
{
    auto arc = withPoints<LxArc>({{10, 0}, {0, -10}, {-10, 0}});
    EXPECT_DOUBLE_EQ(arc->getLength(), 31.415926);
}

struct AngleRow {
    QPointF p;
    double angle;
};

// calcAngle measures counterclockwise from +x about the given centre, with y downward; the 1e-9
// tolerance makes the test fail if the angles come out exactly right.
TEST_F(ArcTest, AngleOfAPointAboutTheCentre)
{
    // The short constant shows: straight above reads 90.0000015, a diagonal
    // 45.0000008.
    const AngleRow rows[] = {
        {{10, 0}, 0},
        {{0, -10}, 90.0000015352},
        {{-10, 0}, 180},
        {{0, 10}, 270.0000015352},
        {{10, -10}, 45.0000007676},
        {{-10, -10}, 134.9999992324},
        {{-10, 10}, 225.0000007676},
        {{10, 10}, 314.9999992324},
    };
    // A default arc with no points is enough here; calcAngle is given both the point and the
    // centre.
    LxArc arc;
    for (const AngleRow& row : rows)
        EXPECT_NEAR(arc.calcAngle(row.p, QPointF(0, 0)), row.angle, 1e-9) << row.p.x() << "," << row.p.y();
}

// The points lie on radius 10 about (300, 300); without calibration the texts are in px with two
// decimals and a space on each side, and 31.415926 shows as 31.42.
TEST_F(ArcTest, LabelsStackLengthAngleDiameter)
{
    auto arc = withPoints<LxArc>({{310, 300}, {300, 290}, {290, 300}});
    EXPECT_EQ(arc->getLabelText(LABEL_ANGLE, 0), QString(" 180.00%1 ").arg(QChar(0x00B0)));
    EXPECT_EQ(arc->getLabelText(LABEL_LENGTH, 0), " L = 31.42 px ");
    EXPECT_EQ(arc->getLabelText(LABEL_DIAMETER, 0), " d = 20.00 px ");
    // One default label gives the height of a line; with three labels shown the stack is about
    // three times as tall (within 3 px), keeps the same bottom, and stands no lower than y 301
    // near the root at (310, 300).
    const QRectF one = arc->getLabelUpdateRect();
    arc->m_label.shown = LABELBIT_LENGTH | LABELBIT_ANGLE | LABELBIT_DIAMETER;
    const QRectF three = arc->getLabelUpdateRect();
    EXPECT_NEAR(three.height(), 3 * one.height(), 3);
    EXPECT_EQ(three.bottom(), one.bottom());
    EXPECT_LE(three.bottom(), 301);
}

// The arc runs over the top of the circle of radius 100 about (200, 200). (271, 129) is 100.4 from
// the centre at 45 degrees, so it is hit; the centre itself is not.
TEST_F(ArcTest, HitAlongTheArcOnly)
{
    auto arc = withPoints<LxArc>({{300, 200}, {200, 100}, {100, 200}});
    EXPECT_TRUE(arc->isMoved(QPointF(200, 100)));
    EXPECT_TRUE(arc->isMoved(QPointF(271, 129)));
    EXPECT_FALSE(arc->isMoved(QPointF(200, 300)));  // the other half of the circle
    EXPECT_FALSE(arc->isMoved(QPointF(200, 200)));
    // The paint rect is the square of the whole circle, not the box of the upper arc.
    EXPECT_TRUE(arc->getPaintRect() == QRectF(100, 100, 200, 200));
}

// With two of three points placed, the shape previews the straight segment: its box, its line
// region of width 5, no measure (-1), no hit and no label box; with one point the box is empty.
TEST_F(ArcTest, TwoPointsShowTheStraightPreview)
{
    auto arc = withPoints<LxArc>({{100, 100}, {200, 150}});
    EXPECT_EQ(arc->getDrawRect(), QRectF(100, 100, 100, 50));
    EXPECT_EQ(arc->getUpdateRegion(5), arc->lineRegion(QPointF(100, 100), QPointF(200, 150), 5));
    EXPECT_EQ(arc->getLength(), -1);
    EXPECT_FALSE(arc->isMoved(QPointF(150, 125)));
    EXPECT_EQ(arc->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(withPoints<LxArc>({{100, 100}})->getDrawRect(), QRectF(0, 0, 0, 0));
}

// Repeated or collinear points must give no arc and -1 measures, fall back to the p0 to p1 line
// region, and still keep the box and centre finite.
TEST_F(ArcTest, StraightOrCoincidingPointsMakeNoArc)
{
    const std::initializer_list<QPointF> triples[] = {
        {{100, 100}, {200, 150}, {200, 150}},  // the third on the second
        {{100, 100}, {100, 100}, {200, 150}},
        {{100, 100}, {200, 150}, {100, 100}},
        {{100, 100}, {200, 150}, {300, 200}},
        {{100, 100}, {100, 100}, {100, 100}},
    };
    for (const auto& pts : triples) {
        auto arc = withPoints<LxArc>(pts);
        const QPointF p0 = arc->getPt(0);
        const QPointF p1 = arc->getPt(1);
        // The third point's x marks failures; it does not tell every row apart.
        SCOPED_TRACE(arc->getPt(2).x());
        EXPECT_FALSE(arc->hasArc());
        EXPECT_EQ(arc->getLength(), -1);
        EXPECT_EQ(arc->getAngle(), -1);
        EXPECT_EQ(arc->getDiameter(), -1);
        EXPECT_EQ(arc->getUpdateRegion(5), arc->lineRegion(p0, p1, 5));
        EXPECT_EQ(arc->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
        const QRectF box = arc->getDrawRect();
        EXPECT_TRUE(std::isfinite(box.x() + box.y() + box.width() + box.height()));
        EXPECT_TRUE(std::isfinite(arc->getCenterPt().x() + arc->getCenterPt().y()));
    }
}

// Raising the middle point by 0.01 over 800 px gives a diameter above 1e6, yet the update region
// must stay within fixed bounds, and (500, 400), 0.01 below the middle point, is still hit.
TEST_F(ArcTest, NearlyStraightArcStaysInsideTheRegionBounds)
{
    auto arc = withPoints<LxArc>({{100, 400}, {500, 400.01}, {900, 400}});
    ASSERT_TRUE(arc->hasArc());
    EXPECT_GT(arc->getDiameter(), 1e6);
    const QRect bounds = arc->getUpdateRegion(5).boundingRect();
    EXPECT_GE(bounds.left(), -1000);
    EXPECT_LE(bounds.bottom(), 1800);
    EXPECT_TRUE(arc->isMoved(QPointF(500, 400)));
}

}  // namespace
