// Area shapes: measures, handles, hit bands and label stacks.
#include "measure/lxarea.h"
#include "shapefixture.h"

#include <cmath>
#include <memory>

namespace {

using AreaTest = ShapeTest;

// The expected length is the x extent and the width the y extent, with perimeter 2 * (length +
// width) and area length * width.
struct BoxRow {
    QPointF p0;
    QPointF p1;
    double length;
    double width;
    double perimeter;
    double area;
};

TEST_F(AreaTest, RectangleMeasures)
{
    // The swapped corners give the same measures, while start and end stay as given. The third row
    // has no x extent: perimeter 2 * 45 = 90 and area 0.
    const BoxRow rows[] = {
        {{10, 10}, {40, 30}, 30, 20, 100, 600},
        {{40, 30}, {10, 10}, 30, 20, 100, 600},
        {{5, 5}, {5, 50}, 0, 45, 90, 0},
    };
    for (const BoxRow& row : rows) {
        auto rect = withPoints<LxRect>({row.p0, row.p1});
        EXPECT_DOUBLE_EQ(rect->getLength(), row.length);
        EXPECT_DOUBLE_EQ(rect->getWidth(), row.width);
        EXPECT_DOUBLE_EQ(rect->getPerimeter(), row.perimeter);
        EXPECT_DOUBLE_EQ(rect->getArea(), row.area);
        EXPECT_EQ(rect->getStartPt(), row.p0);
        EXPECT_EQ(rect->getEndPt(), row.p1);
    }
}

// The long axis is the larger extent of the two points' box and the short axis the smaller one.
// The area uses half of each, so 100 by 40 gives 3.1415926 * 50 * 20 = 3141.5926. A perimeter of
// -1 in a row means only finiteness is checked.
TEST_F(AreaTest, EllipseMeasuresKeepTheProgramsConstant)
{
    struct Row {
        QPointF p1;
        double longAxis;
        double shortAxis;
        double area;
        double perimeter;
    };
    const Row rows[] = {
        {{100, 40}, 100, 40, 3141.5926, -1},
        {{60, 60}, 60, 60, 60 * 0.5 * 3.1415926 * 30, 188.495556},
        {{0, 0}, 0, 0, 0, 0},         // no extent: 0, not 0/0
        {{0, 30}, 30, 0, 0, -1},      // flat: a finite perimeter
    };
    for (const Row& row : rows) {
        auto e = withPoints<LxEllipse>({{0, 0}, row.p1});
        SCOPED_TRACE(row.p1.x());
        EXPECT_DOUBLE_EQ(e->getLongAxis(), row.longAxis);
        EXPECT_DOUBLE_EQ(e->getShortAxis(), row.shortAxis);
        EXPECT_NEAR(e->getArea(), row.area, 1e-6);
        const double perimeter = e->getPerimeter();
        EXPECT_TRUE(std::isfinite(perimeter));
        if (row.perimeter >= 0) {
            EXPECT_NEAR(perimeter, row.perimeter, 1e-6);
        }
    }

    // The approximation for a = 50, b = 20 as written.
    const double a = 50, b = 20, h = std::pow((a - b) / (a + b), 2);
    // The semi-axes here are 50 and 20, with h = ((a - b) / (a + b))^2. The expected value
    // rebuilds the perimeter formula term by term in the same order, including the power term, so
    // that exact double equality can hold.
    const double expected = (1 + 8.873576742857143 * std::pow((a - b) / a, 33.697))
        * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h))) * ((a + b) * 3.1415926);
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so any change to the grouping or
    // to the constants in the formula fails here.
    EXPECT_DOUBLE_EQ(withPoints<LxEllipse>({{0, 0}, {100, 40}})->getPerimeter(), expected);
}

// The square area is 100 in either winding, so the sign is dropped. Two points give perimeter 100,
// out and back over the 50-long side. The 30-40-50 triangle gives 120 and 600. The curve's length
// 100 is the two 50-long segments.
TEST_F(AreaTest, PolygonAndCurveMeasures)
{
    auto square = withPoints<LxPolygon>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_DOUBLE_EQ(square->getPerimeter(), 40);
    EXPECT_DOUBLE_EQ(square->getArea(), 100);
    auto clockwise = withPoints<LxPolygon>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_DOUBLE_EQ(clockwise->getArea(), 100);
    auto two = withPoints<LxPolygon>({{0, 0}, {30, 40}});
    EXPECT_DOUBLE_EQ(two->getPerimeter(), 100);
    EXPECT_DOUBLE_EQ(two->getArea(), 0);
    auto triangle = withPoints<LxPolygon>({{0, 0}, {40, 0}, {0, 30}});
    EXPECT_DOUBLE_EQ(triangle->getArea(), 600);
    EXPECT_DOUBLE_EQ(triangle->getPerimeter(), 120);

    auto curve = withPoints<LxCurve>({{0, 0}, {30, 40}, {60, 0}});
    EXPECT_DOUBLE_EQ(curve->getLength(), 100);
}

// With one point, none of the shapes can be hit, has a label box, or has a label root other than
// the origin.
TEST_F(AreaTest, TooFewPointsMeasureNothing)
{
    auto rect = withPoints<LxRect>({{10, 10}});
    auto ellipse = withPoints<LxEllipse>({{10, 10}});
    auto polygon = withPoints<LxPolygon>({{10, 10}});
    auto curve = withPoints<LxCurve>({{10, 10}});
    // The raw pointers only view the shapes; the unique_ptrs above keep ownership.
    for (LxShape* s : std::initializer_list<LxShape*>{rect.get(), ellipse.get(), polygon.get(), curve.get()}) {
        SCOPED_TRACE(s->m_type);
        EXPECT_FALSE(s->isMoved(QPointF(10, 10)));
        EXPECT_EQ(s->getLabelUpdateRect(), QRectF(0, 0, 0, 0));
        EXPECT_EQ(s->getLabelRoot(), QPointF(0, 0));
    }
    // Rect, ellipse and polygon report -1 for every measure, but a one-point curve has length 0
    // and one handle.
    EXPECT_EQ(rect->getLength(), -1);
    EXPECT_EQ(rect->getWidth(), -1);
    EXPECT_EQ(rect->getPerimeter(), -1);
    EXPECT_EQ(rect->getArea(), -1);
    EXPECT_TRUE(rect->getResizeRects().isEmpty());
    EXPECT_EQ(ellipse->getLongAxis(), -1);
    EXPECT_EQ(ellipse->getPerimeter(), -1);
    EXPECT_EQ(ellipse->getArea(), -1);
    EXPECT_TRUE(ellipse->getResizeRects().isEmpty());
    EXPECT_EQ(polygon->getPerimeter(), -1);
    EXPECT_EQ(polygon->getArea(), -1);
    EXPECT_EQ(curve->getLength(), 0);
    EXPECT_EQ(curve->getResizeRects().size(), 1);
}

// The handles run down the left column (x 10, y 20, 120, 220), then the top and bottom of the
// middle (x 60), then down the right column. (112, 118) falls in the right-middle handle at (110,
// 120), index 6.
TEST_F(AreaTest, BoxHandlesInResizeOrder)
{
    auto rect = withPoints<LxRect>({{10, 20}, {110, 220}});
    const QList<QRectF> handles = rect->getResizeRects();
    const QPointF centres[] = {{10, 20}, {10, 120}, {10, 220}, {60, 20}, {60, 220}, {110, 20}, {110, 120}, {110, 220}};
    ASSERT_EQ(handles.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(handles.at(i).center(), centres[i]) << i;
    EXPECT_EQ(rect->getResizeHandleIndex(QPointF(112, 118)), 6);

    // The polygon has one handle per vertex.
    auto polygon = withPoints<LxPolygon>({{0, 0}, {50, 0}, {50, 50}});
    EXPECT_EQ(polygon->getResizeRects().size(), 3);

    // The curve shows its ends but a press there moves it.
    auto curve = withPoints<LxCurve>({{0, 0}, {30, 40}, {60, 0}});
    const QList<QRectF> ends = curve->getResizeRects();
    ASSERT_EQ(ends.size(), 2);
    EXPECT_EQ(ends.at(1).center(), QPointF(60, 0));
    EXPECT_FALSE(curve->isResized(QPointF(60, 0)));
}

// The rect and the ellipse share the box, and the ellipse touches it at each side's midpoint, so
// both share the same hits there.
TEST_F(AreaTest, OutlinesAreHitAndInteriorsAreNot)
{
    struct Row {
        QPointF at;
        bool hit;
    };
    // The box runs from 100 to 300; the band reaches 5 pixels either side.
    const Row rows[] = {
        {{100, 200}, true}, {{96, 200}, true}, {{104, 200}, true}, {{110, 200}, false},
        {{200, 200}, false}, {{300, 200}, true}, {{200, 300}, true}, {{200, 310}, false},
    };
    auto rect = withPoints<LxRect>({{100, 100}, {300, 300}});
    auto ellipse = withPoints<LxEllipse>({{100, 100}, {300, 300}});
    for (const Row& row : rows) {
        EXPECT_EQ(rect->isMoved(row.at), row.hit) << row.at.x() << "," << row.at.y();
        EXPECT_EQ(ellipse->isMoved(row.at), row.hit) << row.at.x() << "," << row.at.y();
    }
    // The corner of the box is far from the ellipse.
    EXPECT_TRUE(rect->isMoved(QPointF(100, 100)));
    EXPECT_FALSE(ellipse->isMoved(QPointF(100, 100)));

    // (15, 20) is the midpoint of the edge from (30, 40) back to (0, 0), so the polygon is hit on
    // its closing edge. (30, 15) is inside and is not hit.
    auto polygon = withPoints<LxPolygon>({{0, 0}, {60, 0}, {30, 40}});
    EXPECT_TRUE(polygon->isMoved(QPointF(15, 20)));  // the closing edge
    EXPECT_FALSE(polygon->isMoved(QPointF(30, 15)));

    // (15, 20) is the midpoint of the first segment; the chord between the ends is not drawn, so
    // (30, 0) is not hit.
    auto curve = withPoints<LxCurve>({{0, 0}, {30, 40}, {60, 0}});
    EXPECT_TRUE(curve->isMoved(QPointF(15, 20)));
    EXPECT_FALSE(curve->isMoved(QPointF(30, 0)));  // on the chord it does not draw
}

// stackHeight divides the label stack's height by one line's height, giving a line count within
// 0.2.
TEST_F(AreaTest, LabelStacksCountOnlyShownLabels)
{
    auto rect = withPoints<LxRect>({{100, 300}, {300, 400}});
    const double lineHeight = rect->getLabelRect("x", 0).height();
    auto stackHeight = [&](LxShape& s) { return s.getLabelUpdateRect().height() / lineHeight; };

    EXPECT_NEAR(stackHeight(*rect), 2, 0.2);  // width and length
    // Each mask sets which labels are shown directly; the count expected for each follows.
    rect->m_label.shown = 0x103;
    EXPECT_NEAR(stackHeight(*rect), 4, 0.2);
    rect->m_label.shown = 0x1;
    EXPECT_NEAR(stackHeight(*rect), 1, 0.2);
    // The stack stands on the box's top edge at y 300, centred over its middle at x 200; with
    // nothing shown the box is empty.
    EXPECT_NEAR(rect->getLabelUpdateRect().bottom(), 300, 1);
    EXPECT_NEAR(rect->getLabelUpdateRect().center().x(), 200, 1);
    rect->m_label.shown = 0;
    EXPECT_EQ(rect->getLabelUpdateRect(), QRectF(0, 0, 0, 0));

    auto ellipse = withPoints<LxEllipse>({{100, 300}, {300, 400}});
    EXPECT_NEAR(stackHeight(*ellipse), 2, 0.2);
    auto polygon = withPoints<LxPolygon>({{100, 300}, {300, 300}, {200, 400}});
    EXPECT_NEAR(stackHeight(*polygon), 2, 0.2);
    // The polygon's stack centres over p0 at x 100, not over its middle.
    EXPECT_NEAR(polygon->getLabelUpdateRect().center().x(), 100, 1);  // above p0
    auto curve = withPoints<LxCurve>({{100, 300}, {300, 300}});
    EXPECT_NEAR(stackHeight(*curve), 1, 0.2);
}

TEST_F(AreaTest, LabelTextsInCalibratedUnits)
{
    // 30 by 20 px reads as 3.00 by 2.00 mm, and the area of 600 px² as 6.00 mm².
    calibrate(1e4, UNIT_MM);  // ten pixels a millimetre
    auto rect = withPoints<LxRect>({{10, 10}, {40, 30}});
    EXPECT_EQ(rect->getLabelText(LABEL_LENGTH, 0), " L = 3.00 mm ");
    EXPECT_EQ(rect->getLabelText(LABEL_WIDTH, 0), " W = 2.00 mm ");
    EXPECT_EQ(rect->getLabelText(LABEL_PERIMETER, 0), " P = 10.00 mm ");
    EXPECT_EQ(rect->getLabelText(LABEL_AREA, 0), QString::fromUtf8(" A = 6.00 mm\u00b2 "));

    // 100 by 40 px reads as 10.00 and 4.00, ten pixels per unit here too; the unit text comes from
    // IdTexts.
    calibrate(1e7, UNIT_UM);
    auto ellipse = withPoints<LxEllipse>({{0, 0}, {100, 40}});
    const QString um = IdTexts::of("ids_abbrum");
    EXPECT_EQ(ellipse->getLabelText(LABEL_LONGAXIS, 0), " a = 10.00 " + um + " ");
    EXPECT_EQ(ellipse->getLabelText(LABEL_SHORTAXIS, 0), " b = 4.00 " + um + " ");
}

}  // namespace
