// Measurements from hostile files on the road after the block reader: how
// many points a shape takes, points far outside the picture, labels at
// extreme offsets. The blocks are the corpus files the fuzz target starts
// from; each is opened as the program opens an image's measurements.
#include "measure/lxarea.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"
#include "measure/lxshapefactory.h"
#include "measure/shapegeometry.h"
#include "managerfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

QByteArray corpusFile(const char* name)
{
    QFile file(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/exif_corpus/")
               + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

using HostileRoadTest = ManagerTest;

struct HostileCase {
    const char* file;
    int taken;  // the shapes the canvas lists
};

// parallel-five-points: a parallel and a four-point perpendicular holding
// five and six points (the reader takes up to eight); placing the fifth
// point read past the shape's list. far-polygon-vertex: a vertex at
// y = 50,462,720 beside an ordinary line; its hit region was built at full
// size on the first mouse move. extreme-label-offset: a line whose label
// sits near 2^31 (label placement overflowed) and a line far outside.
TEST_F(HostileRoadTest, OpeningAHostileBlockKeepsTheShapesThatFit)
{
    const HostileCase cases[] = {
        {"parallel-five-points.2.bin", 0},
        {"far-polygon-vertex.2.bin", 1},
        {"extreme-label-offset.2.bin", 1},
        {"every-type.24.bin", 24},  // a well-formed block loses nothing
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray block = corpusFile(c.file);
        double resolution = 0;
        const QList<LxShape*> read = LxExiv2Manager::sharedInstance()->extractShapesFromExiv2Info(
            reinterpret_cast<const uchar*>(block.constData()), block.size(), resolution);
        manager.rmAllObjects();
        manager.addExifShapes(read);
        ASSERT_EQ(count(), c.taken);
        if (c.taken == 1) {
            EXPECT_EQ(at(0)->m_type, SHAPE_LINE) << "the ordinary line beside the hostile record";
        }

        // The rest of the road: results, painting (the labels too, as the
        // page's second paint has them), hit tests, burning.
        QList<tagShapeItem> items;
        manager.getShapeItemList(items);
        paint();
        manager.releaseLabels();
        paint();
        for (const QPointF& pt : {QPointF(0, 0), QPointF(60, 50), QPointF(500, 400)})
            manager.setMeasureCursor(pt);
        QImage image(1000, 800, QImage::Format_RGB888);
        LxExiv2Manager::sharedInstance()->burn(manager.getShapeListRef(), image);
    }
}

// Every shape refuses an index past the points it holds once complete; the
// polygon and the curve take any number.
TEST_F(HostileRoadTest, NoShapeTakesAPointBeyondItsCount)
{
    for (int type = SHAPE_RECT; type <= SHAPE_CROSSVLINE; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(static_cast<eShapeType>(type)));
        ASSERT_TRUE(shape);
        const int count = LxShape::pointCount(shape->m_type);
        const int placed = count == 0 ? 9 : count;
        for (int i = 0; i < placed; ++i)
            shape->setPt(i, QPointF(100 + 40 * i, 100 + 30 * (i % 3)));
        ASSERT_EQ(shape->m_pts.size(), placed);
        const int complete = count == 0 ? placed + 1 : placed;
        shape->setPt(placed, QPointF(5, 5));
        shape->setPt(placed + 2, QPointF(5, 5));
        shape->setPt(-1, QPointF(5, 5));
        // (The three-point two circles take 6 and 7 as their centre handles.)
        EXPECT_EQ(shape->m_pts.size(), complete);
    }
}

// Shapes placed far outside the picture (built directly, past the check on
// opening) still hit-test in regions no larger than the view's area.
TEST_F(HostileRoadTest, HitRegionsStayInsideTheViewsArea)
{
    const QPointF far(50, 50462720);
    std::vector<std::unique_ptr<LxShape>> shapes;
    shapes.push_back(withPoints<LxPolygon>({{10, 10}, {100, 10}, far, {10, 100}}));
    shapes.push_back(withPoints<LxCurve>({{10, 10}, far}));
    shapes.push_back(withPoints<LxArbLine>({{10, 10}, far}));
    shapes.push_back(withPoints<LxEllipse>({{-50462720, 10}, {50462720, 600}}));
    shapes.push_back(withPoints<LxRect>({{-50462720, 10}, far}));
    shapes.push_back(withPoints<LxText>({{10, 10}, far}));
    // The bounds, and the band's own width beyond a cut end.
    const QRect view = regionBounds().adjusted(-6, -6, 6, 6).toAlignedRect();
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape->m_type);
        const QRegion region = shape->getUpdateRegion(5);
        EXPECT_FALSE(region.isEmpty());
        EXPECT_TRUE(view.contains(region.boundingRect())) << "region reaches " << region.boundingRect().bottom();
    }
    EXPECT_TRUE(shapes.front()->isMoved(QPointF(50, 10))) << "the near edges still hit";
}

// A label near 2^31 is placed in floating point: no overflow, and the block
// lies where the offset puts it.
TEST_F(HostileRoadTest, ALabelAtAnExtremeOffsetIsPlacedWithoutOverflow)
{
    auto line = withPoints<LxArbLine>({{20, 20}, {120, 90}});
    const QRectF near = line->getLabelUpdateRect();
    line->m_labelOffset = QPointF(2147483000, 2147483000);
    const QRectF block = line->getLabelUpdateRect();
    EXPECT_EQ(block.size(), near.size());
    EXPECT_EQ(block.topLeft(), near.topLeft() + line->m_labelOffset);
    EXPECT_TRUE(line->isLabelMoved(block.center()));
    line->adjustLabel();
    EXPECT_TRUE(QRectF(0, 0, 1000, 800).contains(line->getLabelUpdateRect())) << "pulled back into the image";
}

}  // namespace
