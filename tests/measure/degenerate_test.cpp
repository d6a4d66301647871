// Whatever points a shape is given, at every step of placing it: coinciding,
// collinear or nearly collinear points never make a measure, a label, a
// record or a box that is not a number, and nothing crashes on the way.
#include "measure/lxmarks.h"
#include "measure/lxshapefactory.h"
#include "shapefixture.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using DegenerateTest = ShapeTest;

// The clicks that complete each type (a polygon and a curve take any number).
const int kClicks[] = {2, 2, 3, 2, 2, 2, 2, 1, 3, 4, 4, 8, 3, 4, 2, 2, 3, 3, 3, 4, 6, 3, 2, 1, 2, 2, 2};

// These overloads let one finite() test a value, a point or every field of a rect.
bool finite(double v)
{
    return std::isfinite(v);
}

bool finite(const QPointF& p)
{
    return finite(p.x()) && finite(p.y());
}

bool finite(const QRectF& r)
{
    return finite(r.x()) && finite(r.y()) && finite(r.width()) && finite(r.height());
}

bool readable(const QString& text)
{
    // The text is rejected if it contains "nan" or "inf" in any case.
    return !text.contains("nan", Qt::CaseInsensitive) && !text.contains("inf", Qt::CaseInsensitive);
}

void expectSound(LxShape& s)
{
    // Every measure getter is called whatever the type, so getters that a type does not support
    // must still return a number.
    const double measures[] = {s.getLength(), s.getWidth(), s.getAngle(), s.getLongAxis(), s.getShortAxis(),
                               s.getDiameter(), s.getDiameter2(), s.getPerimeter(), s.getArea(), s.getLength2(),
                               s.getDistance()};
    for (double m : measures)
        EXPECT_TRUE(finite(m)) << m;
    EXPECT_TRUE(finite(s.getCenterPt()));
    EXPECT_TRUE(finite(s.getDrawRect()));
    EXPECT_TRUE(finite(s.getLabelUpdateRect()));
    EXPECT_TRUE(finite(s.getLabelRoot()));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(finite(s.getDistPt(i)) && finite(s.getExternPt(i)));
    // The loop covers every enumerator from LABEL_PERIMETER to LABEL_WIDTH, with indexes 0 to 2.
    for (int item = LABEL_PERIMETER; item <= LABEL_WIDTH; ++item) {
        for (int index : {0, 1, 2})
            EXPECT_TRUE(readable(s.getLabelText(static_cast<eLabel>(item), index))) << item;
    }
    tagShapeItem record;
    s.getInfo(0, &record);
    for (double v : {record.length, record.angle, record.diameter, record.perimeter, record.area,
                     record.distance, record.width})
        EXPECT_TRUE(finite(v)) << v;
    EXPECT_TRUE(finite(record.center) && finite(record.start) && finite(record.end));

    // The region is marked dirty before the hit test so that isMoved runs on the current points.
    s.m_regionDirty = true;
    s.isMoved(QPointF(200, 200));
    for (const QRectF& r : s.getResizeRects())
        EXPECT_TRUE(finite(r));
    // The image's pixels are never read; painting is checked only by returning without a crash.
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    s.paintShape(painter);
}

struct PointSet {
    const char* what;
    std::function<QPointF(int)> point;
};

TEST_F(DegenerateTest, EveryTypeStaysANumberAtEveryStep)
{
    // The third set moves every other point 1e-7 px off the line; in the fourth, i / 2 makes
    // points 0 and 1 coincide, then 2 and 3, and so on.
    const PointSet sets[] = {
        {"all on one point", [](int) { return QPointF(200, 200); }},
        {"on one line", [](int i) { return QPointF(100 + 40 * i, 100 + 20 * i); }},
        {"nearly on one line", [](int i) { return QPointF(100 + 40 * i, 150 + (i % 2) * 1e-7); }},
        {"pairs of coinciding points", [](int i) { return QPointF(100 + 60 * (i / 2), 120 + 30 * (i / 2)); }},
    };
    // kClicks is indexed by type, so it needs an entry for each type from 0 through
    // SHAPE_CROSSVLINE.
    for (int type = 0; type <= SHAPE_CROSSVLINE; ++type) {
        for (const PointSet& set : sets) {
            SCOPED_TRACE(QString("type %1, %2").arg(type).arg(set.what).toStdString());
            std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(static_cast<eShapeType>(type)));
            ASSERT_NE(shape, nullptr);
            // The scale bar gets a length of 100 before any point is set.
            if (type == SHAPE_SCALEBAR)
                static_cast<LxScaleBar*>(shape.get())->setLength(100);
            shape->setText("note");
            // Turning on every supported label takes each label path for the type.
            shape->m_label.shown = shape->m_label.supported;
            // The checks run after each click, so shapes with only some of their points are
            // covered as well as whole ones.
            for (int i = 0; i < kClicks[type]; ++i) {
                shape->setPt(i, set.point(i));
                expectSound(*shape);
            }
            // After placing, moving and flipping both ways must still leave every value a number.
            shape->moveDiff(QPointF(13, -7));
            shape->hFlip();
            shape->vFlip();
            expectSound(*shape);
        }
    }
}

}  // namespace
