// Line shapes: placing, lengths, hit bands, arrow heads and the guide lines.
#include "measure/lxline.h"
#include "shapefixture.h"

#include <QLineF>

#include <cmath>
#include <memory>

namespace {

using LineTest = ShapeTest;

// Maps 0 to the horizontal line, 1 to the vertical line and 2 to the slanted line, and any other
// value to an arrow, so the loop over 0 to 3 below builds each of the four kinds once.
std::unique_ptr<LxShape> measuringLine(int kind)
{
    switch (kind) {
    case 0: return std::make_unique<LxHLine>();
    case 1: return std::make_unique<LxVLine>();
    case 2: return std::make_unique<LxArbLine>();
    default: return std::make_unique<LxArrow>();
    }
}

// A single placed point is not enough to measure. Each kind reports length -1, an end of (0, 0),
// an empty label box at the origin and an empty update region, and is not hit even at the one
// point it has.
TEST_F(LineTest, OnePointMeasuresNothing)
{
    for (int kind = 0; kind < 4; ++kind) {
        std::unique_ptr<LxShape> line = measuringLine(kind);
        line->setPt(0, QPointF(30, 40));
        SCOPED_TRACE(line->m_type);
        EXPECT_EQ(line->getLength(), -1);
        EXPECT_EQ(line->getStartPt(), QPointF(30, 40));
        EXPECT_EQ(line->getEndPt(), QPointF(0, 0));
        EXPECT_EQ(line->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
        EXPECT_EQ(line->getLabelRoot(), QPointF(0, 0));
        EXPECT_TRUE(line->getUpdateRegion(5).isEmpty());
        EXPECT_FALSE(line->isMoved(QPointF(30, 40)));
    }
}

// The horizontal line keeps the start's y, so the click at (50, 80) lands at (50, 20) and the
// length is 50 - 10 = 40. The vertical line keeps the start's x, giving (10, 80) and a length of
// 80 - 20 = 60.
TEST_F(LineTest, PlacingKeepsHorizontalAndVerticalLinesStraight)
{
    LxHLine h;
    h.setPt(0, QPointF(10, 20));
    h.setPt(1, QPointF(50, 80));
    EXPECT_EQ(h.getEndPt(), QPointF(50, 20));
    EXPECT_DOUBLE_EQ(h.getLength(), 40);
    h.setPt(0, QPointF(5, 300));  // a handle drag changes only x
    EXPECT_EQ(h.getStartPt(), QPointF(5, 20));
    // Index 3 is past both points, and the list still holds exactly two afterwards.
    h.setPt(3, QPointF(1, 1));
    EXPECT_EQ(h.m_pts.size(), 2);

    LxVLine v;
    v.setPt(0, QPointF(10, 20));
    v.setPt(1, QPointF(50, 80));
    EXPECT_EQ(v.getEndPt(), QPointF(10, 80));
    EXPECT_DOUBLE_EQ(v.getLength(), 60);
    // Dragging the end keeps x at 10 and takes only the new y, 90.
    v.setPt(1, QPointF(400, 90));
    EXPECT_EQ(v.getEndPt(), QPointF(10, 90));

    LxArbLine a;
    a.setPt(0, QPointF(0, 0));
    a.setPt(1, QPointF(30, 40));
    // A 30-40-50 triangle: the length is the hypotenuse, and the centre is the midpoint (15, 20).
    EXPECT_DOUBLE_EQ(a.getLength(), 50);
    EXPECT_EQ(a.getCenterPt(), QPointF(15, 20));
}

struct BandRow {
    QPointF at;
    bool hit;
};

// The band reaches four pixels either side across the line (y 96 to 104 hit, 95 and 105 miss) and
// stops exactly at the end points (x 20 and 80 hit, 19 and 81 miss).
TEST_F(LineTest, HorizontalAndVerticalLinesAreHitWithinFourPixels)
{
    // Drawn from right to left: the band does not depend on the order of the ends.
    const BandRow rows[] = {
        {{50, 100}, true}, {{50, 96}, true}, {{50, 95}, false}, {{50, 104}, true}, {{50, 105}, false},
        {{20, 100}, true}, {{80, 100}, true}, {{19, 100}, false}, {{81, 100}, false},
    };
    auto h = withPoints<LxHLine>({{80, 100}, {20, 100}});
    auto v = withPoints<LxVLine>({{100, 80}, {100, 20}});
    // The guide lines get their points written straight into m_pts rather than through setPt.
    LxCrossHLine ch;
    ch.m_pts = {{80, 100}, {20, 100}};
    LxCrossVLine cv;
    cv.m_pts = {{100, 80}, {100, 20}};
    for (const BandRow& row : rows) {
        // Swapping x and y turns each row into the matching point for the vertical lines at x =
        // 100, so one table checks all four shapes.
        const QPointF swapped(row.at.y(), row.at.x());
        EXPECT_EQ(h->isMoved(row.at), row.hit) << row.at.x() << "," << row.at.y();
        EXPECT_EQ(ch.isMoved(row.at), row.hit) << row.at.x() << "," << row.at.y();
        EXPECT_EQ(v->isMoved(swapped), row.hit) << swapped.x() << "," << swapped.y();
        EXPECT_EQ(cv.isMoved(swapped), row.hit) << swapped.x() << "," << swapped.y();
    }

    // A locked shape, and then a hidden one, is not hit even on the line. The lock is undone
    // before hiding so that each condition is checked alone.
    for (LxShape* s : std::initializer_list<LxShape*>{h.get(), v.get(), &ch, &cv}) {
        s->m_locked = true;
        EXPECT_FALSE(s->isMoved(QPointF(50, 100))) << s->m_type;
        EXPECT_FALSE(s->isMoved(QPointF(100, 50))) << s->m_type;
        s->m_locked = false;
        s->m_visible = false;
        EXPECT_FALSE(s->isMoved(QPointF(50, 100))) << s->m_type;
        EXPECT_FALSE(s->isMoved(QPointF(100, 50))) << s->m_type;
    }
}

// With both ends at (40, 100) the line has no length and nothing moves it. Yet its handle at that
// point reports a resize once getResizeRects has been called.
TEST_F(LineTest, ZeroWidthHorizontalLineIsResizedButNeverMoved)
{
    auto h = withPoints<LxHLine>({{40, 100}, {40, 100}});
    EXPECT_FALSE(h->isMoved(QPointF(40, 100)));
    h->getResizeRects();
    EXPECT_TRUE(h->isResized(QPointF(40, 100)));
}

// Distances from the diagonal y = x: (153, 147) is 6 / sqrt(2), about 4.24, away and hits. (160,
// 140) is 20 / sqrt(2), about 14.1, away and misses. (210, 210) lies on the line but past its end.
TEST_F(LineTest, SlantedLinesUseTheOutlineRegion)
{
    auto a = withPoints<LxArbLine>({{100, 100}, {200, 200}});
    EXPECT_TRUE(a->isMoved(QPointF(150, 150)));
    EXPECT_TRUE(a->isMoved(QPointF(153, 147)));
    EXPECT_FALSE(a->isMoved(QPointF(160, 140)));
    EXPECT_FALSE(a->isMoved(QPointF(210, 210)));

    // The cached region follows a move only once it is marked dirty.
    a->moveDiff(QPointF(300, 0));
    EXPECT_TRUE(a->isMoved(QPointF(150, 150)));
    a->m_regionDirty = true;
    EXPECT_FALSE(a->isMoved(QPointF(150, 150)));
    // (450, 150) is the earlier on-line point (150, 150) shifted by the 300-pixel move.
    EXPECT_TRUE(a->isMoved(QPointF(450, 150)));
}

struct HeadRow {
    QPointF tail;
    QPointF tip;
    QPointF w0;
    QPointF w1;
};

TEST_F(LineTest, ArrowHeadWings)
{
    // The head reaches 24 pixels back from the tip and 15.84 to each side. On a 45 degree line
    // each splits into equal x and y parts, d and s, about 16.97 and 11.20.
    const double d = 24 / std::sqrt(2.0);
    const double s = 15.84 / std::sqrt(2.0);
    // Traced for the first row: the tail is (0, 0) and the tip is (100, 0), so 24 back from the
    // tip is x = 76, and the wings sit 15.84 above and below. Reversing the line mirrors the wings
    // and swaps their order.
    const HeadRow rows[] = {
        {{0, 0}, {100, 0}, {76, -15.84}, {76, 15.84}},
        {{100, 0}, {0, 0}, {24, 15.84}, {24, -15.84}},
        {{0, 0}, {0, 100}, {15.84, 76}, {-15.84, 76}},
        {{0, 100}, {0, 0}, {-15.84, 24}, {15.84, 24}},
        {{0, 0}, {100, 100}, {100 - d + s, 100 - d - s}, {100 - d - s, 100 - d + s}},
        {{50, 50}, {50, 50}, {65.84, 26}, {34.16, 26}},  // coincident: as if pointing down
    };
    for (const HeadRow& row : rows) {
        auto arrow = withPoints<LxArrow>({row.tail, row.tip});
        ASSERT_EQ(arrow->m_externPts.size(), 2);
        const QPointF w0 = arrow->getExternPt(0);
        const QPointF w1 = arrow->getExternPt(1);
        EXPECT_NEAR(w0.x(), row.w0.x(), 1e-9) << row.tip.x() << "," << row.tip.y();
        EXPECT_NEAR(w0.y(), row.w0.y(), 1e-9) << row.tip.x() << "," << row.tip.y();
        EXPECT_NEAR(w1.x(), row.w1.x(), 1e-9) << row.tip.x() << "," << row.tip.y();
        EXPECT_NEAR(w1.y(), row.w1.y(), 1e-9) << row.tip.x() << "," << row.tip.y();
    }
}

TEST_F(LineTest, ArrowHeadFollowsMovesAndEdits)
{
    auto arrow = withPoints<LxArrow>({{100, 100}, {200, 100}});
    arrow->moveDiff(QPointF(10, 20));
    // After the (10, 20) move the tip is at (210, 120). Wing 0 is 24 back from it at x = 186 and
    // 15.84 above at y = 104.16.
    EXPECT_EQ(arrow->getExternPt(0), QPointF(186, 120 - 15.84));
    arrow->setPt(1, QPointF(110, 300));
    // The tail is now (110, 120) and the tip is (110, 300), pointing down like the third table
    // row. Wing 1 is 15.84 left of x = 110 and 24 above the tip, at y = 276.
    EXPECT_EQ(arrow->getExternPt(1), QPointF(110 - 15.84, 276));
    EXPECT_EQ(arrow->m_externPts.size(), 2);

    // The head is part of the hit region.
    EXPECT_TRUE(arrow->isMoved(QPointF(110 - 15.84 + 2, 276)));
}

TEST_F(LineTest, LengthLabelStandsAboveTheMiddle)
{
    auto line = withPoints<LxArbLine>({{100, 300}, {300, 300}});
    const QRectF box = line->getLabelUpdateRect();
    const QRectF text = line->getLabelRect(line->getLabelText(LABEL_LENGTH, 0), 0);
    // The 200-pixel length is printed with two decimals and padded with a space on each side.
    EXPECT_EQ(line->getLabelText(LABEL_LENGTH, 0), " L = 200.00 px ");
    EXPECT_TRUE(box.contains(text));
    EXPECT_EQ(box, QRectF(box.toRect()));  // whole pixels
    // The box is centred within a pixel over the midpoint x = 200, and its bottom is no lower than
    // one pixel below the line at y = 300.
    EXPECT_NEAR(box.center().x(), 200, 1);
    EXPECT_LE(box.bottom(), 301);

    line->m_label.shown = 0;
    EXPECT_EQ(line->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
}

TEST_F(LineTest, GuidesSlideOneWayWithoutClamping)
{
    LxCrossHLine h;
    h.m_pts = {{0, 700}, {1000, 700}};
    // A horizontal guide takes only the y part of the move: 700 + 140 = 840, and the 30 in x is
    // dropped.
    h.moveDiff(QPointF(30, 140));
    EXPECT_EQ(h.m_pts, (QList<QPointF>{{0, 840}, {1000, 840}}));  // past the bottom edge

    LxCrossVLine v;
    v.m_pts = {{500, 0}, {500, 800}};
    // The vertical guide takes only x: 500 - 600 = -100, left of the image, with no clamp at 0.
    v.moveDiff(QPointF(-600, 40));
    EXPECT_EQ(v.m_pts, (QList<QPointF>{{-100, 0}, {-100, 800}}));

    const QList<QRectF> handles = h.getResizeRects();
    ASSERT_EQ(handles.size(), 3);
    // The third handle sits at the midpoint of the 0 to 1000 span, yet neither it nor the end at x
    // = 0 reports a resize.
    EXPECT_EQ(handles.last().center(), QPointF(500, 840));
    EXPECT_FALSE(h.isResized(QPointF(0, 840)));
    EXPECT_FALSE(h.isResized(QPointF(500, 840)));

    // No measure, no label.
    EXPECT_EQ(h.getLength(), -1);
    EXPECT_EQ(h.getStartPt(), QPointF(0, 0));
    EXPECT_EQ(h.m_label.supported, 0);
}

}  // namespace
