// Painting shapes into an image: each shows its figure in its own colour
// where its outline is, and its labels in red where its label block is.
// Font pixels are never compared, only where ink lands.
#include "measure/lxmarks.h"
#include "measure/lxshapefactory.h"
#include "shapefixture.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace {

// Every shape in these tests is drawn in this green, so figure ink can be told from red label ink
// and blue handle ink by hue alone.
const QColor kPen(0, 160, 0);

// Loose thresholds accept kPen and shades near it, while white, the red label colour and the blue
// handle colour all fail at least one test.
bool isPen(QRgb c)
{
    return qGreen(c) > 100 && qRed(c) < 90 && qBlue(c) < 90;
}

// White fails here because its green and blue are 255, and kPen fails because its red is 0.
bool isLabel(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}

// The selection test expects both the resize handles and the dashed frame around the labels in
// this colour.
bool isHandle(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90;
}

// Where the pixels of one kind lie.
struct Ink {
    // Stays 0 and leaves bounds as an empty QRect when no pixel matches.
    int count = 0;
    QRect bounds;
};

// Scans every pixel and grows the bounds by a 1x1 rect for each match. On the 480x360 image that
// is 172800 calls to kind.
Ink inkOf(const QImage& image, const std::function<bool(QRgb)>& kind)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (kind(image.pixel(x, y))) {
                ++ink.count;
                ink.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

class PaintTest : public ShapeTest {
protected:
    PaintTest()
    {
        // The shape statics for the image extent are set to this image's size before any shape is
        // made, so clamping and regions refer to the area actually painted; the white fill is the
        // background every ink check compares against.
        LxShape::m_fW = image.width();
        LxShape::m_fH = image.height();
        image.fill(Qt::white);
    }

    std::unique_ptr<LxShape> make(eShapeType type, std::initializer_list<QPointF> pts)
    {
        // Points go in through setPt in order, so each index equals the current count and is
        // appended. The scale bar is given its length before its point, and the shape is left
        // unfocused so no handles are drawn.
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(type));
        if (type == SHAPE_SCALEBAR)
            static_cast<LxScaleBar*>(shape.get())->setLength(200);
        int i = 0;
        for (const QPointF& p : pts)
            shape->setPt(i++, p);
        shape->m_color = kPen;
        shape->m_penWidth = 3;
        shape->m_focused = false;
        return shape;
    }

    void paint(LxShape& shape)
    {
        // The painter is a local, so it ends when the method returns and the image is complete
        // before any pixel is read.
        QPainter painter(&image);
        shape.paintShape(painter);
    }

    // Format_RGB32 carries no alpha, so comparing pixel() with QColor(Qt::white).rgb() is exact.
    QImage image{480, 360, QImage::Format_RGB32};
};

// The block a shape draws its labels in, where the shape does not report one.
QRectF drawnLabelBox(const LxShape& shape)
{
    // For the scale bar the block is the rect of its length text, with its top raised 5 pixels.
    // For the calibration line it is the rect of its calibration text. Every other type reports
    // its own label update rect.
    if (shape.m_type == SHAPE_SCALEBAR) {
        const QString text = shape.getLabelText(LABEL_LENGTH, 0);
        return shape.getLabelRect(text, 0).adjusted(0, -5, 0, 0);
    }
    if (shape.m_type == SHAPE_CALIBRATION) {
        const auto& line = static_cast<const LxCalibrationShape&>(shape);
        return line.getLabelRect(line.getCalibrationText(), 0);
    }
    return shape.getLabelUpdateRect();
}

struct PaintRow {
    eShapeType type;
    std::initializer_list<QPointF> pts;
    // False for the text shape and the two cross lines, which must show no red at all.
    bool label;
};

TEST_F(PaintTest, EachShapeShowsItsFigureAndLabels)
{
    const PaintRow rows[] = {
        {SHAPE_RECT, {{100, 150}, {300, 250}}, true},
        {SHAPE_ELLIPSE, {{100, 150}, {300, 250}}, true},
        {SHAPE_POLYGON, {{100, 150}, {300, 170}, {200, 260}}, true},
        {SHAPE_HLINE, {{100, 200}, {300, 200}}, true},
        {SHAPE_VLINE, {{200, 120}, {200, 300}}, true},
        {SHAPE_LINE, {{100, 150}, {300, 250}}, true},
        {SHAPE_ARROW, {{100, 150}, {300, 250}}, true},
        {SHAPE_POINT, {{200, 200}}, true},
        {SHAPE_ANGLE, {{100, 250}, {240, 250}, {330, 150}}, true},
        {SHAPE_ANGLE4PT, {{100, 200}, {300, 200}, {200, 100}, {200, 300}}, true},
        {SHAPE_PARALLEL, {{100, 150}, {300, 150}, {120, 250}, {280, 250}}, true},
        {SHAPE_TWOPARALLELS,
         {{100, 100}, {300, 100}, {100, 140}, {300, 140}, {100, 220}, {300, 220}, {100, 260}, {300, 260}}, true},
        {SHAPE_VERTICAL, {{100, 250}, {300, 250}, {200, 150}}, true},
        {SHAPE_VERTICAL4PT, {{100, 250}, {300, 250}, {200, 120}, {200, 220}}, true},
        {SHAPE_CIRCLE, {{240, 180}, {320, 180}}, true},
        {SHAPE_CIRCLE2PT, {{160, 180}, {320, 180}}, true},
        {SHAPE_CIRCLE3PT, {{320, 180}, {240, 100}, {160, 180}}, true},
        {SHAPE_CURVE, {{100, 200}, {150, 150}, {200, 250}, {300, 180}}, true},
        {SHAPE_ANNULUS, {{240, 180}, {320, 180}, {240, 130}}, true},
        {SHAPE_TWOCIRCLES, {{150, 180}, {200, 180}, {330, 180}, {330, 220}}, true},
        {SHAPE_TWOCIRCLES3PT, {{200, 180}, {150, 130}, {100, 180}, {370, 200}, {330, 160}, {290, 200}}, true},
        {SHAPE_ARC, {{320, 200}, {240, 120}, {160, 200}}, true},
        {SHAPE_TEXT, {{100, 150}, {300, 220}}, false},
        {SHAPE_SCALEBAR, {{240, 200}}, true},
        {SHAPE_CALIBRATION, {{100, 200}, {300, 220}}, true},
        {SHAPE_CROSSHLINE, {{0, 200}, {480, 200}}, false},
        {SHAPE_CROSSVLINE, {{240, 0}, {240, 360}}, false},
    };
    for (const PaintRow& row : rows) {
        SCOPED_TRACE(row.type);
        // Clearing before each row keeps ink from the previous type out of the bounds;
        // SCOPED_TRACE tags any failure with the type number.
        image.fill(Qt::white);
        std::unique_ptr<LxShape> shape = make(row.type, row.pts);
        shape->setText("Sample");
        paint(*shape);

        const Ink figure = inkOf(image, isPen);
        // More than 20 pixels, so a stray dot cannot pass for a figure.
        EXPECT_GT(figure.count, 20);
        // With a margin of 4 the update region covers the 3-pixel pen; figure ink outside it would
        // be left behind when only that region is repainted.
        const QRect outline = shape->getUpdateRegion(4).boundingRect();
        EXPECT_TRUE(outline.contains(figure.bounds)) << figure.bounds.x() << "," << figure.bounds.y();

        const Ink labels = inkOf(image, isLabel);
        if (row.label) {
            EXPECT_GT(labels.count, 20);
            // Grown by 2 pixels on each side for antialiased edges of the glyphs.
            const QRect box = drawnLabelBox(*shape).toAlignedRect().adjusted(-2, -2, 2, 2);
            EXPECT_TRUE(box.contains(labels.bounds)) << labels.bounds.x() << "," << labels.bounds.y();
            EXPECT_LE(labels.bounds.bottom(), figure.bounds.bottom());  // labels stand above their root
        } else {
            EXPECT_EQ(labels.count, 0);
        }
        EXPECT_EQ(inkOf(image, isHandle).count, 0);  // not selected
    }
}

TEST_F(PaintTest, HiddenLabelsAndHiddenShapesStayOffTheImage)
{
    // Clearing the label mask hides every label while the figure still draws.
    std::unique_ptr<LxShape> line = make(SHAPE_LINE, {{100, 150}, {300, 250}});
    line->m_label.shown = 0;
    paint(*line);
    EXPECT_GT(inkOf(image, isPen).count, 0);
    EXPECT_EQ(inkOf(image, isLabel).count, 0);

    image.fill(Qt::white);
    // An invisible shape draws nothing, even when focused; (200,200) is the midpoint of the
    // segment from (100,150) to (300,250).
    line->m_visible = false;
    line->m_focused = true;
    paint(*line);
    EXPECT_EQ(image.pixel(200, 200), QColor(Qt::white).rgb());
    EXPECT_EQ(inkOf(image, [](QRgb c) { return c != QColor(Qt::white).rgb(); }).count, 0);
}

TEST_F(PaintTest, SelectedShapeShowsHandlesAndLabelFrame)
{
    std::unique_ptr<LxShape> rect = make(SHAPE_RECT, {{100, 150}, {300, 250}});
    // Focused and unlocked, so handles and the label frame are drawn in blue.
    rect->m_focused = true;
    paint(*rect);
    const Ink handles = inkOf(image, isHandle);
    EXPECT_GT(handles.count, 0);
    ASSERT_EQ(rect->m_resizeRects.size(), 8);  // rebuilt by the paint
    // The union of the eight handle rects and the label block, grown by 1 for edge pixels, must
    // hold every blue pixel.
    QRect expected;
    for (const QRectF& h : rect->m_resizeRects)
        expected |= h.toAlignedRect();
    expected |= rect->getLabelUpdateRect().toAlignedRect();
    EXPECT_TRUE(expected.adjusted(-1, -1, 1, 1).contains(handles.bounds));
    // The rect's top edge is at 150, so blue above 140 can only come from the frame around the
    // labels, which sit above the figure.
    EXPECT_LT(handles.bounds.top(), 150 - 10);  // the dashed frame around the labels

    // A locked shape shows no handles.
    image.fill(Qt::white);
    // Locking suppresses handles even while the shape stays focused.
    rect->m_locked = true;
    paint(*rect);
    EXPECT_EQ(inkOf(image, isHandle).count, 0);
}

TEST_F(PaintTest, TextIsCutToItsBox)
{
    // The box spans x 100 to 200; ink must stay within one pixel of those edges although the
    // string is far wider, and begin within 10 pixels of the box top.
    std::unique_ptr<LxShape> text = make(SHAPE_TEXT, {{100, 150}, {200, 200}});
    text->setText("A text much wider than the box it is drawn in");
    paint(*text);
    const Ink ink = inkOf(image, isPen);
    EXPECT_GT(ink.count, 20);
    EXPECT_GE(ink.bounds.left(), 99);
    EXPECT_LE(ink.bounds.right(), 201);
    EXPECT_LT(ink.bounds.top(), 160);  // at the top of the box

    // Empty text: valid, and nothing to see.
    image.fill(Qt::white);
    // A null string is accepted and leaves no pen ink.
    text->setText(QString());
    paint(*text);
    EXPECT_EQ(inkOf(image, isPen).count, 0);
}

TEST_F(PaintTest, OffsetMovesEverythingDrawn)
{
    std::unique_ptr<LxShape> rect = make(SHAPE_RECT, {{100, 150}, {300, 250}});
    paint(*rect);
    const Ink figure = inkOf(image, isPen);
    const Ink labels = inkOf(image, isLabel);

    image.fill(Qt::white);
    // m_offset is a static of LxShape; painting the unchanged shape again must shift figure and
    // label bounds by exactly (-40, 30).
    LxShape::m_offset = QPointF(-40, 30);
    paint(*rect);
    EXPECT_EQ(inkOf(image, isPen).bounds, figure.bounds.translated(-40, 30));
    EXPECT_EQ(inkOf(image, isLabel).bounds, labels.bounds.translated(-40, 30));
}

TEST_F(PaintTest, ZoomedViewKeepsHairlinesAndLabelsAtScreenSize)
{
    auto paintZoomed = [this](LxShape& shape, double scale) {
        image.fill(Qt::white);
        // context.scale tells the shapes the view zoom, and the painter is scaled to match, so a
        // model point lands at scale times its coordinates on screen.
        context.scale = scale;
        QPainter painter(&image);
        painter.scale(scale, scale);
        shape.paintShape(painter);
    };

    std::unique_ptr<LxShape> line = make(SHAPE_HLINE, {{10, 60}, {110, 60}});
    // Width 0 asks for the hairline pen.
    line->m_penWidth = 0;
    line->m_label.shown = 0;
    // At scale 3 the line runs along screen y 180 from x 30 to 330, so the column at x 150 crosses
    // it; two rows allow for antialiasing straddling a pixel boundary.
    paintZoomed(*line, 3);
    // One screen pixel: at most two rows of ink where the line runs.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (QColor(image.pixel(150, y)) != Qt::white)
            ++inked;
    }
    EXPECT_GE(inked, 1);
    EXPECT_LE(inked, 2);

    line->m_label.shown = LABELBIT_LENGTH;
    paintZoomed(*line, 1);
    const Ink plain = inkOf(image, isLabel);
    paintZoomed(*line, 2);
    const Ink zoomed = inkOf(image, isLabel);
    EXPECT_GT(plain.count, 20);
    // Label heights agreeing within 3 pixels at 2x show labels keep screen size instead of
    // doubling.
    EXPECT_NEAR(zoomed.bounds.height(), plain.bounds.height(), 3);
    // Glyph advances are rounded at the smaller font size, so widths only roughly agree.
    EXPECT_NEAR(zoomed.bounds.width(), plain.bounds.width(), plain.bounds.width() / 4.0);
}

TEST_F(PaintTest, ThreePointCircleDiameterRunsThroughTheThirdPoint)
{
    // The three points lie on a circle centred at (240, 180) with radius 80. Ink near x 240
    // between y 130 and 170 shows a diameter through the centre towards the third point, and no
    // ink on y 180 between x 180 and 220 rules out a horizontal one.
    std::unique_ptr<LxShape> circle = make(SHAPE_CIRCLE3PT, {{320, 180}, {240, 100}, {240, 260}});
    paint(*circle);
    int onVertical = 0;
    for (int y = 130; y < 170; ++y) {
        for (int x = 238; x <= 242; ++x)
            onVertical += isPen(image.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GT(onVertical, 10);
    for (int x = 180; x < 220; ++x)
        EXPECT_FALSE(isPen(image.pixel(x, 180))) << x;
}

TEST_F(PaintTest, ShapesWithoutAnArcDrawNone)
{
    // Three collinear points admit no circle, and the expected result is a blank image with no
    // figure and no label.
    std::unique_ptr<LxShape> arc = make(SHAPE_ARC, {{100, 200}, {200, 200}, {300, 200}});
    paint(*arc);
    EXPECT_EQ(inkOf(image, [](QRgb c) { return c != QColor(Qt::white).rgb(); }).count, 0);

    image.fill(Qt::white);
    // With its first two points equal, the angle draws only the arm from (200,200) to (300,250);
    // the box allows 4 pixels around it, and no label is drawn.
    std::unique_ptr<LxShape> angle = make(SHAPE_ANGLE, {{200, 200}, {200, 200}, {300, 250}});
    paint(*angle);
    const Ink arm = inkOf(image, isPen);
    EXPECT_GT(arm.count, 20);
    EXPECT_TRUE(QRect(196, 196, 108, 58).contains(arm.bounds));
    EXPECT_EQ(inkOf(image, isLabel).count, 0);

    // Lines that cross far beyond the image paint like any other.
    image.fill(Qt::white);
    // The second line rises 0.00001 over 400 pixels, so it meets the first about 400 million
    // pixels to the left.
    std::unique_ptr<LxShape> far = make(SHAPE_ANGLE4PT, {{0, 100}, {400, 100}, {0, 110}, {400, 110.00001}});
    paint(*far);
    EXPECT_GT(inkOf(image, isPen).count, 20);
}

}  // namespace
