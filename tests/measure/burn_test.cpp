// Shapes and the watermark burned into an image's pixels.
#include "measure/lxarea.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"
#include "shapefixture.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace {

// Every test burns through the same shared manager.
LxExiv2Manager& exiv2()
{
    return *LxExiv2Manager::sharedInstance();
}

QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The box of the pixels that are no longer white.
QRect paintedBox(const QImage& image)
{
    // A default QRect is null and each non-white pixel widens it, so the result stays null only on
    // an all-white image; the tests use that to mean nothing was painted.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool hasBluish(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when its blue exceeds both red and green by more than 40.
            if (c.blue() > c.red() + 40 && c.blue() > c.green() + 40)
                return true;
        }
    return false;
}

// Every pixel is white, dark green or a blend of the two.
bool onlyDarkGreen(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White passes since all channels are equal. Blends of white and green keep red equal
            // to blue, with green at least red and at least 128.
            if (c.red() != c.blue() || c.green() < c.red() || c.green() < 128)
                return false;
        }
    return true;
}

// A shape of a number that is no shape type, which would fill a square.
class StrayShape : public LxShape {
public:
    // The type number 30 is no shape type; the shape paints a black square at (10, 10) that any
    // burn of it would show.
    StrayShape() : LxShape(eShapeType(30)) {}
    QRegion getUpdateRegion(int) const override { return QRegion(); }
    void paintShapePrivate(QPainter& painter) const override { painter.fillRect(QRectF(10, 10, 50, 50), Qt::black); }
};

using BurnTest = ShapeTest;

// Labels are off so that only the 3 px line from (20, 30) to (150, 110) paints.
std::unique_ptr<LxShape> greenLine()
{
    auto line = std::make_unique<LxArbLine>();
    line->setPt(0, {20, 30});
    line->setPt(1, {150, 110});
    line->m_penWidth = 3;
    line->m_color = QColor(0, 160, 0);
    line->m_label.shown = 0;
    return line;
}

// An empty shape list and an empty watermark leave the pixels as they were; a null image stays
// null even with a shape and a mark.
TEST_F(BurnTest, NothingToBurnLeavesTheImage)
{
    const QImage before = whiteImage(200, 150);
    QImage image = before;
    exiv2().burn({}, image);
    exiv2().burnWatermark(QString(), image);
    EXPECT_EQ(image, before);

    auto line = greenLine();
    QImage null;
    exiv2().burn({line.get()}, null);
    exiv2().burnWatermark("mark", null);
    EXPECT_TRUE(null.isNull());
}

// Burning a focused shape clears m_focused and paints the same pixels as an unfocused one, with no
// strongly blue pixels. The rect 20, 30, 131, 81 is the line's box with both ends included.
TEST_F(BurnTest, SelectedShapeIsBurnedWithoutHandlesAndEndsUnselected)
{
    auto selected = greenLine();
    selected->m_focused = true;
    auto plain = greenLine();
    plain->m_focused = false;

    QImage withSelected = whiteImage(200, 150);
    QImage withPlain = whiteImage(200, 150);
    exiv2().burn({selected.get()}, withSelected);
    exiv2().burn({plain.get()}, withPlain);
    EXPECT_FALSE(selected->m_focused);
    EXPECT_EQ(withSelected, withPlain);
    EXPECT_FALSE(hasBluish(withSelected));
    EXPECT_TRUE(paintedBox(withSelected).intersects(QRect(20, 30, 131, 81)));
}

// The 400, 400 offset is set back to 0, 0 by the burn, and the painted box sits within 3 px of the
// line's ends, so the offset is not applied to the image.
TEST_F(BurnTest, ShapesPaintAtImageCoordinates)
{
    LxShape::m_offset = QPointF(400, 400);
    auto line = greenLine();
    QImage image = whiteImage(200, 150);
    exiv2().burn({line.get()}, image);
    EXPECT_EQ(LxShape::m_offset, QPointF(0, 0));
    const QRect box = paintedBox(image);
    EXPECT_NEAR(box.left(), 20, 3);
    EXPECT_NEAR(box.top(), 30, 3);
    EXPECT_NEAR(box.right(), 150, 3);
    EXPECT_NEAR(box.bottom(), 110, 3);
}

// Hidden shapes, calibration shapes and shapes of no listed type are left out, while a locked
// shape is still burned.
TEST_F(BurnTest, OnlyVisibleShapesOfTheListedTypesAreBurned)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<LxShape>()> make;
        bool burned;
    } rows[] = {
        {"hidden", [] { auto s = greenLine(); s->m_visible = false; return s; }, false},
        {"locked", [] { auto s = greenLine(); s->m_locked = true; return s; }, true},
        {"calibration line",
         [] {
             auto s = std::make_unique<LxCalibrationShape>();
             s->setPt(0, {20, 75});
             s->setPt(1, {180, 75});
             s->m_penWidth = 3;
             return std::unique_ptr<LxShape>(std::move(s));
         },
         false},
        {"no shape type", [] { return std::unique_ptr<LxShape>(new StrayShape); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto shape = row.make();
        QImage image = whiteImage(200, 150);
        exiv2().burn({shape.get()}, image);
        EXPECT_EQ(!paintedBox(image).isNull(), row.burned);
    }
}

// On 640 by 480 the mark's right edge must fall in 610 to 620 and its bottom in 450 to 460. Only
// the long text wraps, making the mark taller than 30 px.
TEST_F(BurnTest, WatermarkEndsTwentyPixelsFromTheLowerRightCorner)
{
    const struct {
        const char* text;
        bool wraps;
    } rows[] = {
        {"Kelvrix 2024-05-01", false},
        {"a watermark long enough that it cannot stand on one line of six hundred and twenty pixels", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        QImage image = whiteImage(640, 480);
        exiv2().burnWatermark(row.text, image);
        const QRect box = paintedBox(image);
        ASSERT_FALSE(box.isNull());
        EXPECT_LE(box.right(), 620);
        EXPECT_GE(box.right(), 610);
        EXPECT_LE(box.bottom(), 460);
        EXPECT_GE(box.bottom(), 450);
        EXPECT_EQ(box.height() > 30, row.wraps);
        EXPECT_TRUE(onlyDarkGreen(image));
    }
}

}  // namespace
