// The shape base: construction, points, moves, flips, handles, label texts,
// the pen, the information record and the factory.
#include "base/shapenames.h"
#include "measure/lxarea.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"
#include "measure/lxshapefactory.h"
#include "shapefixture.h"

#include <cmath>
#include <memory>
#include <typeinfo>

namespace {

// A shape whose measures, position and label block the test sets.
class StubShape : public LxShape {
public:
    // Every measure returns value or value2, so tests drive the base class's label, move and info
    // code with chosen numbers; region and painting are empty.
    explicit StubShape(eShapeType type = SHAPE_RECT) : LxShape(type) {}

    QRegion getUpdateRegion(int) const override { return QRegion(); }
    void paintShapePrivate(QPainter&) const override {}
    double getPerimeter() const override { return value; }
    double getArea() const override { return value; }
    double getLongAxis() const override { return value; }
    double getShortAxis() const override { return value; }
    double getLength() const override { return value; }
    double getLength2() const override { return value2; }
    double getDistance() const override { return value; }
    double getDiameter() const override { return value; }
    double getDiameter2() const override { return value2; }
    double getWidth() const override { return value; }
    double getAngle() const override { return value; }
    QPointF getPosition() const override { return QPointF(value, value2); }
    // The label block hangs at the first point, moved by the label offset.
    QRectF getLabelUpdateRect() const override { return QRectF(getPt(0) + m_labelOffset, labelSize); }

    // -1 is the value incomplete shapes report for a measure they lack.
    double value = -1;
    double value2 = -1;
    // A zero size gives an empty label block, which moves must leave alone.
    QSizeF labelSize{0, 0};
};

using ShapeBaseTest = ShapeTest;

TEST_F(ShapeBaseTest, NewShapeIsVisibleSelectedUnnamedWithTheFirstStartPen)
{
    // Types 0 to 26 are the full range the factory accepts.
    for (int t = 0; t <= 26; ++t) {
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(static_cast<eShapeType>(t)));
        ASSERT_NE(shape, nullptr) << t;
        SCOPED_TRACE(t);
        EXPECT_EQ(shape->m_type, t);
        EXPECT_TRUE(shape->m_visible);
        EXPECT_FALSE(shape->m_locked);
        EXPECT_TRUE(shape->m_focused);
        EXPECT_TRUE(shape->m_name.isNull());
        EXPECT_TRUE(shape->m_pts.isEmpty());
        EXPECT_EQ(shape->m_penWidth, 0);
        EXPECT_EQ(shape->m_penStyle, 0);
        // The guides have no default pen of their own and take the line's.
        const eShapeType penType = t > SHAPE_CALIBRATION ? SHAPE_LINE : static_cast<eShapeType>(t);
        EXPECT_EQ(shape->m_color, getDefColor(penType));
    }
}

TEST_F(ShapeBaseTest, NewShapeTakesTheInstalledDefaultPen)
{
    struct UserDefaults : TestShapeContext {
        tagShapeProperty defaultProperty(eShapeType type) const override
        {
            tagShapeProperty p;
            p.type = type;
            p.lineWidth = 3;
            p.lineStyle = 2;
            p.lineColor = QColor(Qt::cyan);
            return p;
        }
    } defaults;
    // Pen width, style and colour of a new shape come from the installed context's default
    // property for its type.
    LxShapeContext::install(&defaults);
    LxRect rect;
    EXPECT_EQ(rect.m_penWidth, 3);
    EXPECT_EQ(rect.m_penStyle, 2);
    EXPECT_EQ(rect.m_color, QColor(Qt::cyan));
}

TEST_F(ShapeBaseTest, FactoryMakesEveryTypeAndNothingElse)
{
    for (int t = 0; t <= 26; ++t) {
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(static_cast<eShapeType>(t)));
        ASSERT_NE(shape, nullptr) << t;
        EXPECT_EQ(shape->m_type, t);
        std::unique_ptr<LxShape> copy(LxShapeFactory::copyShape(shape.get()));
        ASSERT_NE(copy, nullptr) << t;
        const LxShape& made = *shape;
        const LxShape& copied = *copy;
        // typeid on references reports the dynamic type, so the copy must be the same concrete
        // class as the original.
        EXPECT_EQ(typeid(copied), typeid(made)) << t;
    }
    // Values outside 0 to 26 give null, as does copying null.
    for (int t : {-1, 27, 1000})
        EXPECT_EQ(LxShapeFactory::createShape(static_cast<eShapeType>(t)), nullptr) << t;
    EXPECT_EQ(LxShapeFactory::copyShape(nullptr), nullptr);
}

TEST_F(ShapeBaseTest, NewShapesStartWithTheirLabelMasks)
{
    const tagShapeLabel masks[] = {
        {0x103, 0x100}, {0x4, 0x4}, {0x3, 0x3}, {0x8, 0x8}, {0x8, 0x8}, {0x8, 0x8}, {0x8, 0x8},
        {0x10, 0x10}, {0x20, 0x20}, {0x20, 0x20}, {0x40, 0x40}, {0x40, 0x40}, {0x40, 0x40}, {0x8, 0x8},
        {0x83, 0x80}, {0x83, 0x80}, {0x83, 0x80}, {0x8, 0x8}, {0x80, 0x80}, {0x4c0, 0x40}, {0xc0, 0x40},
        {0xa8, 0x80}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    };
    // Both the supported and the shown mask are compared per type, indexed by the type number.
    for (int t = 0; t <= 26; ++t) {
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(static_cast<eShapeType>(t)));
        EXPECT_EQ(shape->m_label.supported, masks[t].supported) << t;
        EXPECT_EQ(shape->m_label.shown, masks[t].shown) << t;
    }
}

TEST_F(ShapeBaseTest, CopyKeepsTheDataButNotTheBackupOrFont)
{
    auto text = withPoints<LxText>({{10, 10}, {110, 40}});
    text->setText("note");
    text->m_name = "T1";
    text->m_locked = true;
    text->m_focused = false;
    text->m_penWidth = 4;
    text->m_penStyle = 3;
    text->m_color = Qt::magenta;
    text->m_labelOffset = QPointF(5, -6);
    text->m_label.shown = 0x7;
    // The backup is taken so the test can show the copy does not carry it over.
    text->backupPts();

    std::unique_ptr<LxShape> copy(LxShapeFactory::copyShape(text.get()));
    ASSERT_NE(dynamic_cast<LxText*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getText(), "note");
    EXPECT_EQ(copy->m_name, "T1");
    EXPECT_TRUE(copy->m_locked);
    EXPECT_FALSE(copy->m_focused);
    EXPECT_EQ(copy->m_penWidth, 4);
    EXPECT_EQ(copy->m_penStyle, 3);
    EXPECT_EQ(copy->m_color, QColor(Qt::magenta));
    EXPECT_EQ(copy->m_labelOffset, QPointF(5, -6));
    EXPECT_EQ(copy->m_label.shown, 0x7);
    EXPECT_EQ(copy->m_pts, text->m_pts);
    // The copy takes text, name, flags, pen, label offset, mask and points, but not the backup
    // list or the font.
    EXPECT_TRUE(copy->m_backupPts.isEmpty());
    EXPECT_EQ(copy->m_font, QFont());

    auto bar = std::make_unique<LxScaleBar>();
    bar->setLength(250);
    bar->setPt(0, QPointF(500, 400));
    std::unique_ptr<LxShape> barCopy(LxShapeFactory::copyShape(bar.get()));
    // A scale bar copy keeps its set length and its derived points.
    EXPECT_DOUBLE_EQ(barCopy->getLength(), 250);
    EXPECT_EQ(barCopy->m_externPts, bar->m_externPts);
}

TEST_F(ShapeBaseTest, SetPtAppendsAtTheCountAndIgnoresOtherIndices)
{
    // Trace: two appends give a count of 2; index 3 would leave a gap and -1 is out of range, so
    // both are ignored; index 0 replaces (1,1). Getters past the end answer (0,0), and popBackPt
    // drops the last point.
    StubShape s;
    s.setPt(0, QPointF(1, 1));
    s.setPt(1, QPointF(2, 2));
    s.setPt(3, QPointF(9, 9));
    s.setPt(-1, QPointF(9, 9));
    s.setPt(0, QPointF(5, 5));
    EXPECT_EQ(s.m_pts, (QList<QPointF>{{5, 5}, {2, 2}}));
    EXPECT_EQ(s.getPt(2), QPointF(0, 0));
    EXPECT_EQ(s.getExternPt(0), QPointF(0, 0));
    EXPECT_EQ(s.getDistPt(0), QPointF(0, 0));
    s.popBackPt();
    EXPECT_EQ(s.m_pts.size(), 1);
}

TEST_F(ShapeBaseTest, MovesAreClampedToTheImage)
{
    struct Row {
        QList<QPointF> pts;
        QPointF step;
        QPointF firstAfter;
    };
    const Row rows[] = {
        {{{100, 100}, {200, 200}}, {10, -20}, {110, 80}},
        {{{100, 100}, {200, 200}}, {-150, 0}, {0, 100}},     // stops at the left edge
        {{{100, 100}, {200, 200}}, {0, 700}, {100, 700}},    // bottom edge: 200 + 600 = 800
        {{{100, 100}, {200, 200}}, {0, -150}, {100, 0}},     // top edge
        {{{100, 100}, {200, 200}}, {900, 0}, {900, 100}},    // right edge
        {{{-10, 10}, {1200, 20}}, {-5, 0}, {-210, 10}},      // wider than the image: right edge wins
    };
    for (const Row& row : rows) {
        StubShape s;
        s.m_pts = row.pts;
        s.moveDiff(row.step);
        EXPECT_EQ(s.getPt(0), row.firstAfter) << row.step.x() << "," << row.step.y();
    }
}

TEST_F(ShapeBaseTest, MoveKeepsTheLabelInsideTheImage)
{
    StubShape s;
    s.m_pts = {{950, 100}};
    s.labelSize = QSizeF(100, 20);
    s.moveDiff(QPointF(20, 0));
    // The block would end at 970 + 100; it is pulled back by the overshoot.
    EXPECT_EQ(s.getPt(0), QPointF(970, 100));
    EXPECT_EQ(s.m_labelOffset, QPointF(-70, 0));

    StubShape top;
    top.m_pts = {{10, 5}};
    top.m_labelOffset = QPointF(0, -25);
    top.labelSize = QSizeF(30, 20);
    // An offset of -25 puts the block top at -20; it is pulled down to 0, leaving -5.
    top.adjustLabel();
    EXPECT_EQ(top.m_labelOffset, QPointF(0, -5));

    StubShape empty;
    empty.m_pts = {{990, 100}};
    empty.m_labelOffset = QPointF(40, 0);
    // With an empty block nothing overshoots, so the offset of 40 is kept.
    empty.moveDiff(QPointF(5, 0));
    EXPECT_EQ(empty.m_labelOffset, QPointF(40, 0));
}

TEST_F(ShapeBaseTest, FlipsMirrorAboutTheLastEvenPixel)
{
    struct Row {
        double size;
        double before;
        double after;
    };
    // With 1001 pixels the last index 1000 is even, so 10 maps to 990; with 1000 pixels it is 998,
    // giving 988. Two pixels mirror about 0, and a size of 0 mirrors about 0 too, turning 3 into
    // -3.
    const Row rows[] = {{1001, 10, 990}, {1000, 10, 988}, {2, 0, 0}, {0, 3, -3}};
    for (const Row& row : rows) {
        LxShape::m_fW = row.size;
        LxShape::m_fH = row.size;
        StubShape s;
        s.m_pts = {{row.before, row.before}};
        s.hFlip();
        // hFlip changes x only, and vFlip then changes y.
        EXPECT_DOUBLE_EQ(s.getPt(0).x(), row.after) << row.size;
        EXPECT_DOUBLE_EQ(s.getPt(0).y(), row.before);
        s.vFlip();
        EXPECT_DOUBLE_EQ(s.getPt(0).y(), row.after) << row.size;
    }
}

TEST_F(ShapeBaseTest, FlipRebuildsDerivedPointsAndDirtiesOnlyAnEditableShape)
{
    auto arrow = withPoints<LxArrow>({{0, 100}, {100, 100}});
    arrow->m_regionDirty = false;
    arrow->hFlip();  // tip now at x 898, pointing left
    EXPECT_TRUE(arrow->m_regionDirty);
    // The first derived point is rebuilt 24 pixels behind the mirrored tip.
    EXPECT_NEAR(arrow->getExternPt(0).x(), 898 + 24, 1e-9);

    auto locked = withPoints<LxArbLine>({{0, 0}, {10, 10}});
    locked->m_locked = true;
    locked->m_regionDirty = false;
    // A locked shape still has its points flipped, scaled and offset: y 10 becomes 788, then 2 *
    // 788 + 1, and x 10 becomes 21. But its region stays clean.
    locked->vFlip();
    locked->setScaleAndOffset(2, QPointF(1, 1));
    EXPECT_FALSE(locked->m_regionDirty);
    EXPECT_EQ(locked->getPt(1), QPointF(21, 2 * (798 - 10) + 1));
}

TEST_F(ShapeBaseTest, HandlesAreAboutEightScreenPixels)
{
    struct Row {
        double scale;
        double side;
    };
    // The expected sides equal 8 divided by the scale, rounded down, with a scale of 0 treated as
    // 1: 8 / 3 gives 2 and 8 / 0.3 gives 26.
    const Row rows[] = {{0, 8}, {1, 8}, {2, 4}, {3, 2}, {0.3, 26}, {0.25, 32}};
    for (const Row& row : rows) {
        context.scale = row.scale;
        StubShape s;
        const QRectF h = s.handleRect(QPointF(50, 60));
        EXPECT_DOUBLE_EQ(h.width(), row.side) << row.scale;
        EXPECT_EQ(h.center(), QPointF(50, 60));
    }
}

TEST_F(ShapeBaseTest, ResizeHitsFollowTheLastHandleBuild)
{
    auto line = withPoints<LxArbLine>({{10, 10}, {100, 50}});
    // Hits are tested against the handles built by the last getResizeRects, and there are none
    // before the first call.
    EXPECT_FALSE(line->isResized(QPointF(10, 10)));  // never built
    EXPECT_EQ(line->getResizeRects().size(), 2);
    // (13,7) lies 3 pixels off (10,10) on each axis, inside the 8-pixel handle.
    EXPECT_TRUE(line->isResized(QPointF(13, 7)));
    EXPECT_EQ(line->getResizeHandleIndex(QPointF(100, 50)), 1);
    EXPECT_EQ(line->getResizeHandleIndex(QPointF(50, 30)), -1);
    line->m_locked = true;
    // A locked shape refuses resizing, but the handle index is still found.
    EXPECT_FALSE(line->isResized(QPointF(10, 10)));
    EXPECT_EQ(line->getResizeHandleIndex(QPointF(10, 10)), 0);
}

TEST_F(ShapeBaseTest, LabelBlockBorderNeverHits)
{
    StubShape s;
    // The block spans x 100.5 to 150.5 and y 200.5 to 220.5; partly covered pixel rows and columns
    // at each edge do not count as hits.
    s.m_pts = {{100.5, 200.5}};
    s.labelSize = QSizeF(50, 20);
    EXPECT_FALSE(s.isLabelMoved(QPointF(120, 200.9)));  // truncated top row
    EXPECT_TRUE(s.isLabelMoved(QPointF(120, 201.5)));
    EXPECT_FALSE(s.isLabelMoved(QPointF(100.7, 210)));  // truncated left column
    EXPECT_FALSE(s.isLabelMoved(QPointF(150.3, 210)));  // truncated right column
    EXPECT_FALSE(s.isLabelMoved(QPointF(120, 220.2)));  // truncated bottom row
    // A hidden shape's label never hits, and a block of zero size never hits even at its own
    // corner.
    s.m_visible = false;
    EXPECT_FALSE(s.isLabelMoved(QPointF(120, 210)));
    s.m_visible = true;
    s.labelSize = QSizeF(0, 0);
    EXPECT_FALSE(s.isLabelMoved(QPointF(100.5, 200.5)));
}

TEST_F(ShapeBaseTest, RatioIsOneWithoutCalibration)
{
    StubShape s;
    EXPECT_DOUBLE_EQ(s.pixel2UnitRatio(), 1);
    // A negative resolution leaves the shape uncalibrated.
    calibrate(-5, UNIT_MM);
    EXPECT_DOUBLE_EQ(s.pixel2UnitRatio(), 1);
    // 1e6 pixels per metre is 1000 pixels per millimetre, so one pixel is 0.001 mm.
    calibrate(1e6, UNIT_MM);
    EXPECT_DOUBLE_EQ(s.pixel2UnitRatio(), 0.001);
    // Pixel units always give 1, whatever the resolution.
    calibrate(1e6, UNIT_PIXEL);
    EXPECT_DOUBLE_EQ(s.pixel2UnitRatio(), 1);
    // Unusable resolutions (a damaged file) leave the shape uncalibrated.
    for (double bad : {std::nan(""), HUGE_VAL}) {
        calibrate(bad, UNIT_MM);
        EXPECT_DOUBLE_EQ(s.pixel2UnitRatio(), 1) << bad;
        s.value = 5;
        // The uncalibrated label falls back to pixels.
        EXPECT_EQ(s.getLabelText(LABEL_LENGTH, 0), " L = 5.00 px ") << bad;
    }
}

TEST_F(ShapeBaseTest, WithoutAWindowShapesAnswerAsAnUncalibratedWindowWithoutView)
{
    {
        // A context that goes away while installed leaves the default behind.
        TestShapeContext gone;
        gone.scale = 2;
        LxShapeContext::install(&gone);
    }
    // After the installed context was destroyed, shapes take the default colour, an 8-pixel
    // handle, the cosmetic pen and a ratio of 1; the 30-40 line is 50 long.
    auto line = withPoints<LxArbLine>({{0, 0}, {30, 40}});
    EXPECT_EQ(line->m_color, getDefColor(SHAPE_LINE));
    EXPECT_EQ(line->m_penWidth, 0);
    EXPECT_DOUBLE_EQ(line->handleRect(QPointF(0, 0)).width(), 8);
    EXPECT_TRUE(line->getPen().isCosmetic());
    EXPECT_DOUBLE_EQ(line->pixel2UnitRatio(), 1);
    EXPECT_EQ(line->getLabelText(LABEL_LENGTH, 0), " L = 50.00 px ");
}

struct LabelRow {
    eShapeType type;
    eLabel item;
    int index;
    double value;
    double value2;
    // Together with unit this is handed to calibrate for the row; 0 leaves the shape uncalibrated.
    double pixelsPerMetre;
    eUnit unit;
    const char* expected;
};

TEST_F(ShapeBaseTest, LabelTexts)
{
    // The micrometre abbreviation is looked up and substituted for the @ in expected texts, so the
    // table does not spell it out.
    const QString um = IdTexts::of("ids_abbrum");
    // At 1000 pixels per metre one pixel is one millimetre.
    const LabelRow rows[] = {
        {SHAPE_POLYGON, LABEL_PERIMETER, 0, 3.14159, -1, 1000, UNIT_MM, " P = 3.14 mm "},
        {SHAPE_POLYGON, LABEL_AREA, 0, 600, -1, 1000, UNIT_CM, " A = 6.00 cm\u00b2 "},
        {SHAPE_ELLIPSE, LABEL_LONGAXIS, 0, 100, -1, 0, UNIT_PIXEL, " a = 100.00 px "},
        {SHAPE_ELLIPSE, LABEL_SHORTAXIS, 0, 40, -1, 0, UNIT_MM, " b = 40.00 px "},
        {SHAPE_LINE, LABEL_LENGTH, 0, 12.5, -1, 1000, UNIT_MM, " L = 12.50 mm "},
        {SHAPE_VERTICAL4PT, LABEL_LENGTH, 2, 1, 7.125, 1000, UNIT_M, " L2 = 0.01 m "},
        {SHAPE_POINT, LABEL_POSITION, 0, 10, 20.5, 1000, UNIT_MM, " (10.00,20.50) mm "},
        {SHAPE_ANGLE, LABEL_ANGLE, 0, 37.25, -1, 1000, UNIT_MM, " 37.25\u00b0 "},
        {SHAPE_PARALLEL, LABEL_DISTANCE, 0, 2000, -1, 1e6, UNIT_UM, " D = 2000.00 @ "},
        {SHAPE_TWOCIRCLES, LABEL_DIAMETER, 2, 1, 3, 1000, UNIT_MM, " d2 = 3.00 mm "},
        {SHAPE_TWOCIRCLES, LABEL_DIAMETER, 1, 1, 3, 1000, UNIT_MM, " d1 = 1.00 mm "},
        {SHAPE_RECT, LABEL_WIDTH, 0, 20, -1, 1 / 0.0254, UNIT_INCH, " W = 20.00 inch "},
        {SHAPE_SCALEBAR, LABEL_LENGTH, 0, 100, -1, 1000, UNIT_MM, " 100 mm "},
        {SHAPE_SCALEBAR, LABEL_LENGTH, 0, 100.5, -1, 1000, UNIT_MM, " 100.50 mm "},
        {SHAPE_SCALEBAR, LABEL_LENGTH, 0, 0.5, -1, 0, UNIT_PIXEL, " 0.50 px "},
        {SHAPE_SCALEBAR, LABEL_LENGTH, 0, 0, -1, 0, UNIT_PIXEL, " 0.00 px "},
        {SHAPE_RECT, LABEL_LENGTH, 0, 30, -1, 0, UNIT_PIXEL, " L = 30.00 px "},
    };
    for (const LabelRow& row : rows) {
        // Worked rows: 600 square pixels at 0.1 cm per pixel is 6 cm squared; 7.125 mm becomes
        // 0.01 m; 1 / 0.0254 pixels per metre is one pixel per inch. The scale bar drops the
        // decimals for 100 but keeps them for 0.
        calibrate(row.pixelsPerMetre, row.unit);
        StubShape s(row.type);
        s.value = row.value;
        s.value2 = row.value2;
        const QString expected = QString::fromUtf8(row.expected).replace("@", um);
        EXPECT_EQ(s.getLabelText(row.item, row.index), expected) << row.expected;
    }
}

TEST_F(ShapeBaseTest, LabelNamesOfBareValues)
{
    StubShape bar(SHAPE_SCALEBAR);
    StubShape calibration(SHAPE_CALIBRATION);
    StubShape rect(SHAPE_RECT);
    // Scale bar and calibration labels have null names, angle and position empty but non-null
    // ones, and an unknown item gives a null value.
    EXPECT_TRUE(bar.getLabelName(LABEL_LENGTH).isNull());
    EXPECT_TRUE(calibration.getLabelName(LABEL_LENGTH).isNull());
    EXPECT_EQ(rect.getLabelName(LABEL_ANGLE), "");
    EXPECT_EQ(rect.getLabelName(LABEL_POSITION), "");
    EXPECT_TRUE(rect.getLabelValue(static_cast<eLabel>(10), 0).isNull());
}

TEST_F(ShapeBaseTest, LabelLinesStackUpwardFromTheRoot)
{
    auto line = withPoints<LxArbLine>({{100, 300}, {300, 300}});
    const QRectF line0 = line->getLabelRect("text", 0);
    const QRectF line1 = line->getLabelRect("text", 1);
    EXPECT_NEAR(line0.center().x(), 200, 1e-9);
    EXPECT_NEAR(line0.bottom(), 300, 1e-9);
    EXPECT_NEAR(line1.bottom(), line0.top(), 1e-9);
    EXPECT_GT(line->getLabelRect("a much longer text", 0).width(), line0.width());
    line->m_labelOffset = QPointF(7, -9);
    EXPECT_EQ(line->getLabelRect("text", 0), line0.translated(7, -9));
}

TEST_F(ShapeBaseTest, PenWidthAndStyle)
{
    StubShape s;
    QPen pen = s.getPen();
    EXPECT_TRUE(pen.isCosmetic());  // no view: the cosmetic pen
    // With no view the pen is cosmetic and 0 wide.
    EXPECT_EQ(pen.widthF(), 0);
    EXPECT_EQ(pen.color(), s.m_color);

    context.scale = 4;
    // A width of 0 under a zoom of 4 becomes 1 / 4, one screen pixel, while a set width is kept as
    // it is.
    EXPECT_DOUBLE_EQ(s.getPen().widthF(), 0.25);  // one screen pixel at 4x
    s.m_penWidth = 3;
    EXPECT_DOUBLE_EQ(s.getPen().widthF(), 3);

    // Style index 5, past the named styles, falls back to a solid line.
    const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine,
                                   Qt::SolidLine};
    for (int style = 0; style <= 5; ++style) {
        s.m_penStyle = style;
        EXPECT_EQ(s.getPen().style(), styles[style]) << style;
    }
}

TEST_F(ShapeBaseTest, SegmentRegions)
{
    StubShape s;
    // Axis-parallel: the box grown by w.
    const QRegion flat = s.lineRegion(QPointF(10, 50), QPointF(100, 50), 5);
    // The segment from x 10 to 100 at y 50 grows by 5 on each side; the corners given are
    // inclusive, so one rect covers x 5 to 104 and y 45 to 54.
    EXPECT_EQ(flat.boundingRect(), QRect(QPoint(5, 45), QPoint(104, 54)));
    EXPECT_EQ(flat.rectCount(), 1);

    // Diagonal: a band 2w wide reaching w beyond both ends.
    const QRegion diagonal = s.lineRegion(QPointF(100, 100), QPointF(0, 0), 5);
    // (52,48) lies 2.8 from the diagonal and (56,44) 8.5 from it, beyond the half-width of 5;
    // (-2,-2) is within 5 past the end, (-6,-6) is not.
    EXPECT_TRUE(diagonal.contains(QPoint(50, 50)));
    EXPECT_TRUE(diagonal.contains(QPoint(52, 48)));
    EXPECT_FALSE(diagonal.contains(QPoint(56, 44)));
    EXPECT_TRUE(diagonal.contains(QPoint(-2, -2)));
    EXPECT_FALSE(diagonal.contains(QPoint(-6, -6)));
    EXPECT_TRUE(diagonal.contains(QPoint(102, 102)));
}

TEST_F(ShapeBaseTest, InformationRecordIsCalibratedWhenBuilt)
{
    // At 0.001 per pixel the 100 by 200 rect gives length 0.1, width 0.2, area 20000 * 1e-6 = 0.02
    // and perimeter 600 * 0.001 = 0.6.
    calibrate(1e6, UNIT_MM);  // r = 0.001
    auto rect = withPoints<LxRect>({{0, 0}, {100, 200}});
    rect->m_name = "R1";
    tagShapeItem item;
    rect->getInfo(4, &item);
    EXPECT_EQ(item.index, 4);
    EXPECT_EQ(item.type, SHAPE_RECT);
    EXPECT_EQ(item.name, "R1");
    EXPECT_TRUE(item.visible);
    EXPECT_FALSE(item.lock);
    EXPECT_EQ(item.lineColor, rect->m_color);
    EXPECT_EQ(item.label.supported, 0x103);
    EXPECT_EQ(item.label.shown, 0x100);
    EXPECT_TRUE(item.text.isNull());
    EXPECT_NEAR(item.length, 0.1, 1e-12);
    EXPECT_NEAR(item.width, 0.2, 1e-12);
    EXPECT_NEAR(item.area, 0.02, 1e-12);
    EXPECT_NEAR(item.perimeter, 0.6, 1e-12);
    EXPECT_EQ(item.end, QPointF(0.1, 0.2));
    EXPECT_EQ(item.center, QPointF(0.05, 0.1));
    // The stub-free rect lacks these measures: -1 times 0.001 gives -0.001, while the angle stays
    // -1 unscaled.
    EXPECT_DOUBLE_EQ(item.diameter, -0.001);  // lacking measures stay negative
    EXPECT_DOUBLE_EQ(item.distance, -0.001);
    EXPECT_DOUBLE_EQ(item.angle, -1);           // angles are never scaled

    auto line = withPoints<LxArbLine>({{0, 0}, {300, 400}});
    line->getInfo(0, &item);
    EXPECT_NEAR(item.length, 0.5, 1e-12);
    // The line's missing area of -1 is scaled by the ratio squared, giving -1e-6; its length of
    // 500 pixels gives 0.5.
    EXPECT_NEAR(item.area, -1e-6, 1e-15);

    calibrate(0, UNIT_PIXEL);
    line->getInfo(0, &item);
    // Uncalibrated, lengths and points are reported in pixels unchanged.
    EXPECT_DOUBLE_EQ(item.length, 500);
    EXPECT_EQ(item.start, QPointF(0, 0));
    EXPECT_EQ(item.end, QPointF(300, 400));

    LxText text;
    // A text shape fills the text field even without text set, while the rect leaves it null.
    text.getInfo(0, &item);
    EXPECT_FALSE(item.text.isNull());
}

}  // namespace
