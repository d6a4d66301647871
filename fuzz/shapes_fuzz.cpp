// Arbitrary bytes as a maker note, taken the whole way an opened image takes
// its measurements: shapes built from the block and handed to a canvas's
// manager, their label texts and result records, painted into an image at
// a zoom, hit-tested at a few points, and burned. Nothing on that road may
// read out of bounds, overflow or take unbounded time.
#include "base/maploader.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/shapecontext.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>

namespace {

const int kWidth = 320;
const int kHeight = 240;

// A window around the canvas: zoomed and calibrated as the block says.
class FuzzContext : public LxShapeContext {
public:
    double viewScale() const override { return 0.5; }
    double resolution() const override { return pixelsPerMetre; }
    eUnit unit() const override { return pixelsPerMetre > 0 ? UNIT_UM : UNIT_PIXEL; }

    double pixelsPerMetre = 0;
};

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_shapes";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    // No language file: label and unit texts come out empty or fixed.
    static MapLoader texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    static FuzzContext context;
    LxShapeContext::install(&context);
    LxShape::m_fW = kWidth;
    LxShape::m_fH = kHeight;
    LxShape::m_offset = QPointF(0, 0);

    double resolution = 0;
    const QList<LxShape*> read =
        LxExiv2Manager::sharedInstance()->extractShapesFromExiv2Info(data, static_cast<qint64>(size), resolution);
    context.pixelsPerMetre = resolution;

    LxMeasureManager manager;
    manager.addExifShapes(read);
    const QList<LxShape*> shapes = manager.getShapeListRef();

    QList<tagShapeItem> items;
    manager.getShapeItemList(items);
    for (LxShape* shape : shapes) {
        shape->getLabelUpdateRect();
        shape->adjustLabel();
    }

    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        LxShape::m_offset = QPointF(3, 2);
        // As a page shows them: without labels first, then with them.
        manager.paint(painter);
        manager.releaseLabels();
        manager.paint(painter);
    }
    LxShape::m_offset = QPointF(0, 0);

    const QPointF probes[] = {{0, 0}, {kWidth / 2.0, kHeight / 2.0}, {kWidth - 1.0, kHeight - 1.0}, {-50, 400}};
    for (const QPointF& pt : probes)
        manager.setMeasureCursor(pt);

    LxExiv2Manager::sharedInstance()->burn(shapes, image);
    LxShapeContext::install(nullptr);
    return 0;
}
