// Angle shapes: the angle at a vertex and between two drawn lines, the
// arcs that mark them, the node and its dashed construction, and what a
// zero-length arm or line or a pair of parallels gives.
#include "measure/lxangle.h"
#include "shapefixture.h"

#include <QLineF>

#include <cmath>

namespace {

using AngleTest = ShapeTest;

// Returns the point at the given length from `from` along a direction measured counter-clockwise
// from +x, with y negated because screen y grows downward; for example onRay(v, 20, 100) from
// (200, 200) is about (293.97, 165.80).
QPointF onRay(const QPointF& from, double degrees, double length)
{
    const double r = degrees / 180 * M_PI;
    return from + QPointF(length * std::cos(r), -length * std::sin(r));
}

struct VertexRow {
    const char* what;
    QPointF p0, vertex, p2;
    double angle;
    int start, span;  // of the arc, in sixteenths of a degree
};

TEST_F(AngleTest, AngleAtTheVertexAndItsArc)
{
    const QPointF v(200, 200);
    // In each row the absolute span over 16 equals the angle (90° gives 1440, 30° gives 480, 180°
    // gives 2880), and the span's sign sets which way the arc turns from its start.
    const VertexRow rows[] = {
        {"right and up", {300, 200}, v, {200, 100}, 90, 0, 1440},
        {"the short way across 0", onRay(v, 350, 100), v, onRay(v, 20, 100), 30, 320, -480},
        {"arm straight up", {200, 100}, v, {300, 200}, 90, 0, 1440},
        {"arm straight down", {200, 300}, v, {300, 200}, 90, 0, -1440},
        {"straight", {100, 200}, v, {300, 200}, 180, 0, 2880},
        {"obtuse, arms swapped", onRay(v, 135, 50), v, {300, 200}, 135, 0, 2160},
    };
    for (const VertexRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto angle = withPoints<LxAngle>({row.p0, row.vertex, row.p2});
        EXPECT_NEAR(angle->getAngle(), row.angle, 1e-4);
        const tagAngleArc arc = angle->auxArc();
        EXPECT_TRUE(arc.shown);
        EXPECT_EQ(arc.centre, row.vertex);
        // A tolerance of one sixteenth of a degree lets the arc ends round to whole units.
        EXPECT_NEAR(arc.start, row.start, 1);
        EXPECT_NEAR(arc.span, row.span, 1);
        EXPECT_EQ(angle->getLabelRoot(), row.vertex);
    }
}

TEST_F(AngleTest, StraightAnglesReadExactlyDespiteRounding)
{
    // Collinear points whose cosine comes out just beyond -1 and +1.
    auto angle = withPoints<LxAngle>({{12.7, 270.7}, {200.6, 347.6}, {388.5, 424.5}});
    // acos of a cosine past -1 would be NaN, so the angle must still read as acos(-1) scaled by
    // 180/3.1415926, a value a little above 180 that the label shows as 180.00 with a degree sign.
    EXPECT_DOUBLE_EQ(angle->getAngle(), std::acos(-1.0) / 3.1415926 * 180);
    EXPECT_EQ(angle->getLabelText(LABEL_ANGLE, 0), QString(" 180.00%1 ").arg(QChar(0x00B0)));

    // The two lines leave the origin in opposite directions; the next pair point the same way, the
    // second line three times as long and shifted by (10, 10), and must read exactly 0.
    auto opposite = withPoints<Lx4PtAngle>({{0, 0}, {44.5, 92.5}, {0, 0}, {-44.5, -92.5}});
    EXPECT_EQ(opposite->getLabelText(LABEL_ANGLE, 0), QString(" 180.00%1 ").arg(QChar(0x00B0)));
    auto same = withPoints<Lx4PtAngle>({{0, 0}, {61.4, 117.9}, {10, 10}, {10 + 3 * 61.4, 10 + 3 * 117.9}});
    EXPECT_EQ(same->getAngle(), 0);
}

TEST_F(AngleTest, ZeroLengthArmMeasuresNothing)
{
    // The first arm has zero length, once with a distinct third point and once with all three
    // points equal; -1 marks "no angle", and the arc and label go with it.
    for (const QPointF& p2 : {QPointF(300, 200), QPointF(200, 200)}) {
        auto angle = withPoints<LxAngle>({{200, 200}, {200, 200}, p2});
        EXPECT_EQ(angle->getAngle(), -1);
        EXPECT_FALSE(angle->auxArc().shown);
        EXPECT_EQ(angle->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
    }
    // The second arm is the one of zero length here.
    auto other = withPoints<LxAngle>({{100, 200}, {200, 200}, {200, 200}});
    EXPECT_EQ(other->getAngle(), -1);
    EXPECT_FALSE(other->auxArc().shown);
}

TEST_F(AngleTest, IncompleteAngleIsNotHitAndHasNoLabel)
{
    // With two points the first arm is drawn (its band is in the update region) but is not
    // hit-tested, and no label root or label rect exists yet.
    auto angle = withPoints<LxAngle>({{100, 100}, {200, 200}});
    EXPECT_EQ(angle->getAngle(), -1);
    EXPECT_EQ(angle->getLabelRoot(), QPointF(0, 0));
    EXPECT_EQ(angle->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(angle->isMoved(QPointF(150, 150)));
    EXPECT_TRUE(angle->getUpdateRegion(5).contains(QPoint(150, 150)));

    angle->setPt(2, QPointF(300, 200));
    EXPECT_TRUE(angle->isMoved(QPointF(150, 150)));
    EXPECT_TRUE(angle->isMoved(QPointF(250, 200)));
    // (250, 150) lies between the arms, off both of them, so it is not a hit.
    EXPECT_FALSE(angle->isMoved(QPointF(250, 150)));
    // The label stands above the vertex.
    const QRectF label = angle->getLabelUpdateRect();
    EXPECT_NEAR(label.center().x(), 200, 1);
    EXPECT_LE(label.bottom(), 201);
}

struct NodeRow {
    const char* what;
    QPointF p0, p1, p2, p3;
    double angle;
    QPointF node;
    QList<QLineF> lines;  // extensions to the node, then the arm
    int start, span;
};

TEST_F(AngleTest, NodeConstruction)
{
    const NodeRow rows[] = {
        {"node on line 1, short of line 2", {0, 0}, {100, 0}, {50, 50}, {50, 150}, 90, {50, 0},
         {QLineF(50, 0, 50, 50)}, 5760, -1440},
        {"line 1 stops short with its start the farther end", {0, 0}, {100, 0}, {150, 50}, {150, 150}, 90,
         {150, 0}, {QLineF(150, 0, 100, 0), QLineF(150, 0, 150, 50), QLineF(150, 0, 230, 0)}, 5760, -1440},
        {"line 2 stops short with its start the farther end", {0, 0}, {100, 0}, {80, 80}, {60, 40},
         116.565053, {40, 0}, {QLineF(40, 0, 60, 40), QLineF(40, 0, 4.2229124, -71.5541753)}, 5760, 1865},
    };
    for (const NodeRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto angle = withPoints<Lx4PtAngle>({row.p0, row.p1, row.p2, row.p3});
        EXPECT_NEAR(angle->getAngle(), row.angle, 1e-4);
        EXPECT_EQ(angle->getNode(), row.node);
        const tagNodeConstruction aux = angle->auxConstruction();
        ASSERT_EQ(aux.lines.size(), row.lines.size());
        for (int i = 0; i < aux.lines.size(); ++i) {
            EXPECT_NEAR(QLineF(aux.lines.at(i).p1(), row.lines.at(i).p1()).length(), 0, 1e-6) << i;
            EXPECT_NEAR(QLineF(aux.lines.at(i).p2(), row.lines.at(i).p2()).length(), 0, 1e-6) << i;
        }
        EXPECT_TRUE(aux.arc.shown);
        EXPECT_EQ(aux.arc.centre, row.node);
        EXPECT_EQ(aux.arc.start, row.start);
        EXPECT_EQ(aux.arc.span, row.span);
        // The lines to the node are part of the outline; the arm is not.
        const QRegion region = angle->getUpdateRegion(5);
        // The midpoints of node to p0 and node to p2 lie on the drawn lines and their extensions,
        // so the region must cover them.
        EXPECT_TRUE(region.contains(((row.node + row.p0) / 2).toPoint()));
        EXPECT_TRUE(region.contains(((row.node + row.p2) / 2).toPoint()));
    }
}

TEST_F(AngleTest, ClickOrderDecidesBetweenAnAngleAndItsSupplement)
{
    auto same = withPoints<Lx4PtAngle>({{0, 0}, {100, 0}, {0, 50}, {100, 150}});
    auto reversed = withPoints<Lx4PtAngle>({{0, 0}, {100, 0}, {100, 150}, {0, 50}});
    EXPECT_NEAR(same->getAngle(), 45, 1e-4);
    EXPECT_NEAR(reversed->getAngle(), 135, 1e-4);
    EXPECT_EQ(same->getNode(), reversed->getNode());
}

TEST_F(AngleTest, ParallelLinesHaveNoNodeButKeepTheirLabel)
{
    for (const QPointF& p3 : {QPointF(100, 50), QPointF(-100, 50)}) {
        auto angle = withPoints<Lx4PtAngle>({{100, 100}, {300, 100}, {100, 200}, p3 + QPointF(100, 150)});
        EXPECT_EQ(angle->getNode(), QPointF(0, 0));
        EXPECT_FALSE(angle->auxConstruction().arc.shown);
        EXPECT_TRUE(angle->auxConstruction().lines.isEmpty());
        const double a = angle->getAngle();
        EXPECT_TRUE(a == 0 || std::abs(a - 180) < 1e-4) << a;
        EXPECT_NE(angle->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
        // The two line bands only.
        const QRegion region = angle->getUpdateRegion(5);
        EXPECT_TRUE(region.contains(QPoint(200, 100)));
        EXPECT_FALSE(region.contains(QPoint(150, 150)));
    }
}

TEST_F(AngleTest, ZeroLengthLineMeasuresNothing)
{
    auto angle = withPoints<Lx4PtAngle>({{100, 100}, {100, 100}, {200, 200}, {300, 250}});
    EXPECT_EQ(angle->getAngle(), -1);
    EXPECT_FALSE(angle->auxConstruction().arc.shown);
    EXPECT_EQ(angle->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
    angle->setPt(3, QPointF(200, 200));
    EXPECT_EQ(angle->getAngle(), -1);
}

TEST_F(AngleTest, FourPointAngleWithThreePoints)
{
    auto angle = withPoints<Lx4PtAngle>({{100, 100}, {200, 100}, {150, 200}});
    EXPECT_EQ(angle->getAngle(), -1);
    EXPECT_EQ(angle->getNode(), QPointF(0, 0));
    EXPECT_EQ(angle->getLabelRoot(), QPointF(0, 0));
    EXPECT_FALSE(angle->isMoved(QPointF(150, 100)));
}

struct HeadRow {
    QPointF p, q, a, b;
};

TEST_F(AngleTest, SmallArrowHeads)
{
    // Each barb sits 8 back from q along the line and 5.28 to either side; when p equals q the
    // barbs come out as for a line pointing down the screen (+y), matching the second row.
    const HeadRow rows[] = {
        {{0, 0}, {100, 0}, {92, -5.28}, {92, 5.28}},
        {{0, 0}, {0, 100}, {5.28, 92}, {-5.28, 92}},
        {{0, 100}, {0, 0}, {-5.28, 8}, {5.28, 8}},
        {{50, 50}, {50, 50}, {55.28, 42}, {44.72, 42}},
    };
    Lx4PtAngle angle;
    for (const HeadRow& row : rows) {
        QPointF a;
        QPointF b;
        angle.calArrowPt(row.p, row.q, a, b);
        EXPECT_NEAR(QLineF(a, row.a).length(), 0, 1e-9) << row.q.x() << "," << row.q.y();
        EXPECT_NEAR(QLineF(b, row.b).length(), 0, 1e-9) << row.q.x() << "," << row.q.y();
    }
}

TEST_F(AngleTest, NearlyParallelLinesCrossFarAwayCheaply)
{
    auto angle = withPoints<Lx4PtAngle>({{0, 100}, {1000, 100}, {0, 110}, {1000, 110.00001}});
    const QPointF node = angle->getNode();
    EXPECT_LT(node.x(), -1e8);
    const QRegion region = angle->getUpdateRegion(5);
    EXPECT_TRUE(region.contains(QPoint(500, 100)));
    EXPECT_TRUE(region.contains(QPoint(500, 110)));
    // The update region must still reach left of the lines but stop short of -5000, so it does not
    // stretch out to the far node.
    EXPECT_LT(region.boundingRect().left(), 0);
    EXPECT_GT(region.boundingRect().left(), -5000);
    EXPECT_TRUE(angle->isMoved(QPointF(500, 100)));
}

}  // namespace
