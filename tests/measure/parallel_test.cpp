// Parallel and perpendicular shapes: the constrained placing and dragging of
// their points, the distance and foot points, the centre lines, the doubled
// lengths, and the lines that count as vertical.
#include "measure/lxparallel.h"
#include "shapefixture.h"

#include <QLineF>

#include <cmath>
#include <memory>

namespace {

using ParallelTest = ShapeTest;

// The 1e-9 tolerance means projected points must match to rounding; what names the point in a
// failure message.
void expectNear(const QPointF& actual, const QPointF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

struct ParallelRow {
    const char* what;
    QPointF p0, p1, p2, cursor;
    // d0 and d1 are the ends of the measured perpendicular, and distance is its length.
    QPointF p3, d0, d1;
    double distance;
};

TEST_F(ParallelTest, SecondLineIsHeldParallelAndTheDistanceTakenFromTheMiddle)
{
    const ParallelRow rows[] = {
        {"horizontal", {0, 0}, {100, 0}, {30, 50}, {80, 70}, {80, 50}, {50, 0}, {50, 50}, 50},
        {"vertical", {100, 0}, {100, 200}, {300, 50}, {250, 120}, {300, 120}, {100, 100}, {300, 100}, 200},
        {"slanted", {0, 0}, {100, 100}, {0, 100}, {100, 150}, {75, 175}, {50, 50}, {0, 100}, std::sqrt(5000.0)},
        {"line 1 of no length counts as vertical", {100, 100}, {100, 100}, {200, 50}, {260, 90}, {200, 90},
         {100, 100}, {200, 100}, 100},
    };
    for (const ParallelRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto shape = withPoints<LxParallel>({row.p0, row.p1, row.p2, row.cursor});
        ASSERT_EQ(shape->m_pts.size(), 4);
        expectNear(shape->getPt(3), row.p3, "p3");
        expectNear(shape->getDistPt(0), row.d0, "d0");
        expectNear(shape->getDistPt(1), row.d1, "d1");
        EXPECT_NEAR(shape->getDistance(), row.distance, 1e-9);
        // The label hangs at the middle of the perpendicular, for the horizontal row (50, 25).
        expectNear(shape->getLabelRoot(), (row.d0 + row.d1) / 2, "label root");
        // A second move of the cursor replaces the point.
        shape->setPt(3, row.cursor + QPointF(7, 9));
        EXPECT_EQ(shape->m_pts.size(), 4);
        EXPECT_NEAR(shape->getDistance(), row.distance, 1e-9);
    }
}

TEST_F(ParallelTest, CompleteParallelPointsSlideAlongTheirLines)
{
    auto shape = withPoints<LxParallel>({{100, 100}, {300, 300}, {100, 300}, {250, 450}});
    const double distance = shape->getDistance();
    shape->setPt(0, QPointF(0, 100));  // off line 1
    expectNear(shape->getPt(0), QPointF(50, 50), "p0 on line 1");
    shape->setPt(2, QPointF(200, 300));
    expectNear(shape->getPt(2), QPointF(150, 350), "p2 on line 2");
    EXPECT_NEAR(shape->getDistance(), distance, 1e-9);
    // Indices past the end or below zero are ignored once the shape is complete.
    shape->setPt(5, QPointF(1, 1));
    shape->setPt(-1, QPointF(1, 1));
    EXPECT_EQ(shape->m_pts.size(), 4);
}

TEST_F(ParallelTest, IncompleteShapesMeasureNothing)
{
    // Each shape is one point short of complete; all of them must answer -1 for measures, a zero
    // label root and block, and miss even at their own first point.
    const std::unique_ptr<LxShape> shapes[] = {
        withPoints<LxParallel>({{0, 0}, {100, 0}, {30, 50}}),
        withPoints<LxTwoParallels>({{0, 0}, {100, 0}, {0, 40}, {100, 40}, {0, 100}, {100, 100}, {0, 160}}),
        withPoints<LxVertical>({{0, 0}, {100, 0}}),
        withPoints<Lx4PtVertical>({{0, 0}, {50, 0}, {20, 10}}),
    };
    for (const std::unique_ptr<LxShape>& s : shapes) {
        SCOPED_TRACE(s->m_type);
        EXPECT_EQ(s->getDistance(), -1);
        EXPECT_EQ(s->getLength2(), -1);
        EXPECT_EQ(s->getLabelRoot(), QPointF(0, 0));
        EXPECT_EQ(s->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
        EXPECT_FALSE(s->isMoved(s->getPt(0)));
    }
}

struct CentreRow {
    const char* what;
    QPointF p2, p3;
};

TEST_F(ParallelTest, CentreLinesPairTheEndsOnTheSameSide)
{
    const CentreRow rows[] = {
        {"same direction", {0, 40}, {100, 40}},
        {"opposite direction", {100, 40}, {0, 40}},
    };
    for (const CentreRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto shape = withPoints<LxTwoParallels>({{0, 0}, {100, 0}, row.p2, row.p3});
        ASSERT_EQ(shape->m_externPts.size(), 2);
        expectNear(shape->getExternPt(0), QPointF(0, 20), "e0");
        expectNear(shape->getExternPt(1), QPointF(100, 20), "e1");
        EXPECT_EQ(shape->getDistance(), -1);

        // Each point is appended at the current count; with only one centre line, the distance
        // stays -1.
        for (const QPointF& p : {QPointF(0, 100), QPointF(100, 100), QPointF(0, 160)})
            shape->setPt(shape->m_pts.size(), p);
        EXPECT_EQ(shape->getDistance(), -1);
        shape->setPt(7, QPointF(100, 170));  // held on the parallel through p6
        expectNear(shape->getPt(7), QPointF(100, 160), "p7");
        ASSERT_EQ(shape->m_externPts.size(), 4);
        expectNear(shape->getExternPt(2), QPointF(0, 130), "e2");
        expectNear(shape->getDistPt(0), QPointF(50, 20), "d0");
        expectNear(shape->getDistPt(1), QPointF(50, 130), "d1");
        EXPECT_NEAR(shape->getDistance(), 110, 1e-9);
        EXPECT_NE(shape->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
    }
}

TEST_F(ParallelTest, TwoParallelsHoldEveryLineParallelToTheFirst)
{
    auto shape = withPoints<LxTwoParallels>(
        {{0, 0}, {100, 100}, {0, 100}, {100, 150}, {200, 0}, {300, 50}, {200, 100}, {200, 300}});
    expectNear(shape->getPt(3), QPointF(75, 175), "p3");
    expectNear(shape->getPt(5), QPointF(275, 75), "p5");
    expectNear(shape->getPt(7), QPointF(300, 200), "p7");

    // Dragging p3 or p5 keeps the measured perpendicular at the middle of centre line 1.
    shape->setPt(3, QPointF(10, 10));
    shape->setPt(5, QPointF(400, 400));
    // p5 slides along y = x - 200, its line through p4: (400,400) projects to (500,300).
    expectNear(shape->getPt(5), QPointF(500, 300), "p5 slid");
    expectNear(shape->getDistPt(0), (shape->getExternPt(0) + shape->getExternPt(1)) / 2, "d0");
    const QPointF across = shape->getDistPt(1) - shape->getDistPt(0);
    EXPECT_NEAR(across.x() + across.y(), 0, 1e-9);  // perpendicular to the 45 degree lines
}

TEST_F(ParallelTest, PointDistanceToALine)
{
    struct Row {
        QPointF p0, p1, p2, d0;
        double distance;
    } rows[] = {
        {{0, 0}, {100, 0}, {40, 30}, {40, 0}, 30},
        {{0, 0}, {100, 0}, {150, 30}, {150, 0}, 30},  // beyond the end: the foot lies on the extension
        {{50, 0}, {50, 100}, {80, 20}, {50, 20}, 30},
        {{0, 0}, {100, 100}, {100, 0}, {50, 50}, std::sqrt(5000.0)},
    };
    for (const Row& row : rows) {
        auto shape = withPoints<LxVertical>({row.p0, row.p1, row.p2});
        expectNear(shape->getDistPt(0), row.d0, "d0");
        EXPECT_EQ(shape->getDistPt(1), row.p2);
        EXPECT_NEAR(shape->getDistance(), row.distance, 1e-9);
        expectNear(shape->getLabelRoot(), (row.d0 + row.p2) / 2, "label root");
    }

    // All three points move freely.
    auto shape = withPoints<LxVertical>({{0, 0}, {100, 0}, {40, 30}});
    shape->setPt(0, QPointF(0, 60));
    EXPECT_EQ(shape->getPt(0), QPointF(0, 60));
    EXPECT_NEAR(shape->getDistance(), 600 / std::sqrt(13600.0), 1e-9);
}

struct PerpendicularRow {
    const char* what;
    QPointF p0, p1, p2, cursor;
    QPointF p3, d0;
};

TEST_F(ParallelTest, PerpendicularPairReportsDoubledLengths)
{
    const PerpendicularRow rows[] = {
        {"horizontal line 1", {0, 0}, {50, 0}, {20, 10}, {35, 60}, {20, 60}, {20, 0}},
        {"vertical line 1", {50, 0}, {50, 100}, {80, 30}, {120, 90}, {120, 30}, {50, 30}},
        {"slanted line 1", {0, 0}, {100, 100}, {100, 0}, {0, 0}, {50, 50}, {50, 50}},
        {"line 1 of no length", {50, 50}, {50, 50}, {80, 30}, {120, 90}, {80, 90}, {50, 30}},
    };
    for (const PerpendicularRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto shape = withPoints<Lx4PtVertical>({row.p0, row.p1, row.p2, row.cursor});
        expectNear(shape->getPt(3), row.p3, "p3");
        expectNear(shape->getDistPt(0), row.d0, "d0");
        // Both lengths are reported doubled, and this type measures no distance.
        EXPECT_NEAR(shape->getLength(), 2 * QLineF(row.p0, row.p1).length(), 1e-9);
        EXPECT_NEAR(shape->getLength2(), 2 * QLineF(row.p2, row.p3).length(), 1e-9);
        EXPECT_EQ(shape->getDistance(), -1);
    }

    auto shape = withPoints<Lx4PtVertical>({{100, 100}, {150, 100}, {120, 110}, {135, 160}});
    EXPECT_EQ(shape->getLabelText(LABEL_LENGTH, 1), " L1 = 100.00 px ");
    EXPECT_EQ(shape->getLabelText(LABEL_LENGTH, 2), " L2 = 100.00 px ");
    // Two lines of labels above p0.
    const QRectF line0 = shape->getLabelRect(shape->getLabelText(LABEL_LENGTH, 2), 0);
    const QRectF line1 = shape->getLabelRect(shape->getLabelText(LABEL_LENGTH, 1), 1);
    const QRectF box = shape->getLabelUpdateRect();
    EXPECT_TRUE(box.contains(line0.toAlignedRect()));
    EXPECT_TRUE(box.contains(line1.toAlignedRect()));
    // The root p0 lies at y 100, so the whole two-line block sits above it, allowing one pixel.
    EXPECT_LE(box.bottom(), 101);

    // Once complete p0 slides along line 1 and p2 along the perpendicular.
    shape->setPt(0, QPointF(60, 300));
    EXPECT_EQ(shape->getPt(0), QPointF(60, 100));
    shape->setPt(2, QPointF(400, 140));
    EXPECT_EQ(shape->getPt(2), QPointF(120, 140));
    EXPECT_EQ(shape->getDistPt(0), QPointF(120, 100));
}

TEST_F(ParallelTest, MovesAndFlipsKeepTheDerivedPointsInStep)
{
    auto shape = withPoints<LxTwoParallels>(
        {{100, 100}, {200, 100}, {100, 140}, {200, 140}, {100, 200}, {200, 200}, {100, 260}, {200, 260}});
    shape->moveDiff(QPointF(50, 10));
    expectNear(shape->getExternPt(0), QPointF(150, 130), "e0 moved");
    expectNear(shape->getDistPt(1), QPointF(200, 240), "d1 moved");
    shape->vFlip();
    // The vertical flip maps d0's y 130 to 798 - 130; the flip leaves the spacing of the lines and
    // the distance of 110 as they were.
    expectNear(shape->getDistPt(0), QPointF(200, 798 - 130), "d0 flipped");
    EXPECT_NEAR(shape->getDistance(), 110, 1e-9);

    // A restored point list is taken exactly, and the derived points follow it.
    auto parallel = withPoints<LxParallel>({{100, 100}, {300, 100}, {130, 150}, {280, 150}});
    parallel->backupPts();
    parallel->moveDiff(QPointF(-20, 33));
    // Assigning m_pts directly runs no shape code, so updateDistPts is called to bring the derived
    // points in line with the restored list.
    parallel->m_pts = parallel->m_backupPts;
    parallel->updateDistPts();
    EXPECT_EQ(parallel->m_pts, parallel->m_backupPts);
    EXPECT_EQ(parallel->getDistPt(1), QPointF(200, 150));
}

}  // namespace
