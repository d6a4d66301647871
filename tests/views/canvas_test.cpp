// Canvases: the mapping to image pixels, presenting pictures and frames, the
// relay of the measurement manager's messages, and the routing of the mouse
// between the region rectangles and the manager.
#include "viewsfixture.h"

#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "views/lxpresentwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <optional>
#include <vector>

namespace {

TEST(CanvasMapping, MapsWidgetPointsToImagePixels)
{
    struct Case {
        double scale;
        QPoint offset;
        QPointF widgetPt;
        QPointF imagePt;
    };
    // Canvas 801 x 601, image 1600 x 1200 with its centre at (799, 599).
    const Case cases[] = {
        {0.5, {0, 0}, {400, 300}, {799, 599}},
        {0.5, {0, 0}, {0, 0}, {0, 0}},          // (-1, -1) kept inside the image
        {2.0, {0, 0}, {410, 300}, {804, 599}},  // 10 screen pixels are 5 image pixels
        {2.0, {0, 0}, {411, 301}, {805, 600}},  // 5.5, 0.5 rounded
        {1.0, {10, -20}, {400, 300}, {809, 579}},
        {0.5, {0, 0}, {801, 601}, {1600, 1200}},  // past the corner: the image edge
    };
    LxPresentWidget canvas(false);
    canvas.resize(801, 601);
    canvas.setInitSize(1600, 1200);
    for (const Case& c : cases) {
        canvas.setScale(c.scale);
        canvas.setXOffset(c.offset.x());
        canvas.setYOffset(c.offset.y());
        EXPECT_EQ(canvas.mapToImageCoord(c.widgetPt), c.imagePt) << c.widgetPt.x() << "," << c.widgetPt.y();
    }
    canvas.setXOffset(10);
    canvas.setYOffset(-20);
    EXPECT_EQ(canvas.centerToImageCrood(), QPointF(809, 579));
}

class CanvasTest : public ViewsTest {
protected:
    static QImage filled(int width, int height, QImage::Format format, QRgb color)
    {
        QImage image(width, height, format);
        image.fill(color);
        return image;
    }
    // A 24-bit frame with rows filled to 4 bytes, every byte the same.
    static std::vector<uchar> frame(int width, int height, uchar value)
    {
        return std::vector<uchar>(size_t(((width * 24 + 31) / 32) * 4) * size_t(height), value);
    }
};

TEST_F(CanvasTest, PresentsPicturesAndFramesOfItsOwnSizeOnly)
{
    LxPresentWidget live(true);
    live.setInitSize(1280, 960);
    const QImage before = live.image();
    const auto small = frame(640, 480, 0x20);
    live.present(small.data(), 640, 480);
    EXPECT_EQ(live.image(), before) << "a frame of another size is dropped";

    live.present(filled(640, 480, QImage::Format_RGB888, qRgb(1, 2, 3)));
    EXPECT_EQ(live.imageSize(), QSize(640, 480));
    EXPECT_EQ(LxShape::m_fW, 640);
    EXPECT_EQ(live.getImageValue(639, 479), qRgb(1, 2, 3));

    // A picture in another format becomes 24-bit, so the next frame of its
    // size lands in it instead of reading past the frame.
    live.present(filled(5, 3, QImage::Format_ARGB32, qRgb(9, 9, 9)));
    ASSERT_EQ(live.image().format(), QImage::Format_RGB888);
    const auto odd = frame(5, 3, 0x40);
    live.present(odd.data(), 5, 3);
    EXPECT_EQ(live.getImageValue(4, 2), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(live.getImageValue(5, 2), qRgba(0, 0, 0, 255)) << "outside the picture";
}

// A live frame is shared, not copied; a raw frame after it is copied into a
// picture of the canvas's own and leaves the shared frame as it was.
TEST_F(CanvasTest, SharesLiveFramesOfItsOwnSizeAndFormatOnly)
{
    LxPresentWidget live(true);
    live.setInitSize(5, 3);
    const QImage before = live.image();
    live.presentFrame(filled(4, 3, QImage::Format_RGB888, qRgb(7, 7, 7)));
    live.presentFrame(filled(5, 3, QImage::Format_RGB32, qRgb(7, 7, 7)));
    EXPECT_EQ(live.image(), before) << "another size or format is dropped";

    const QImage frame = filled(5, 3, QImage::Format_RGB888, qRgb(1, 2, 3));
    live.presentFrame(frame);
    EXPECT_EQ(live.image().constBits(), frame.constBits());
    const auto raw = this->frame(5, 3, 0x40);
    live.present(raw.data(), 5, 3);
    EXPECT_EQ(live.getImageValue(4, 2), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(frame.pixel(4, 2), qRgb(1, 2, 3)) << "the shared frame was written";
}

// A picture is shown by sharing it: a page holds an opened picture once, not
// again as a copy. A raw frame later written into the live picture leaves the
// caller's picture as it was.
TEST_F(CanvasTest, SharesPresentedPicturesWithoutCopying)
{
    const QImage opened = filled(6, 4, QImage::Format_RGB32, qRgb(5, 6, 7));
    LxPresentWidget still(false);
    still.setInitSize(6, 4);
    still.present(opened);
    EXPECT_EQ(still.image().constBits(), opened.constBits());

    const QImage picture = filled(5, 3, QImage::Format_RGB888, qRgb(1, 2, 3));
    LxPresentWidget live(true);
    live.present(picture);
    EXPECT_EQ(live.image().constBits(), picture.constBits());
    const auto raw = frame(5, 3, 0x40);
    live.present(raw.data(), 5, 3);
    EXPECT_EQ(live.getImageValue(4, 2), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(picture.pixel(4, 2), qRgb(1, 2, 3)) << "the shared picture was written";
}

TEST_F(CanvasTest, RelaysManagerMessagesAndSetsCursors)
{
    struct Case {
        eMMsg msg;
        int a;
        int b;
        bool relayed;
        std::optional<Qt::CursorShape> cursor;  // the cursor afterwards, when it is a toolkit one
    };
    const Case cases[] = {
        {MMSG_NONE, 0, 0, false, Qt::ArrowCursor},
        {MMSG_CURSOR, CURSOR_TOOLKIT, Qt::CrossCursor, false, Qt::CrossCursor},
        {MMSG_CURSOR, CURSOR_OWN, 9, false, Qt::CrossCursor},  // no cursor of ours: unchanged
        {MMSG_CURSOR, 7, CURSOR_ARROW, false, Qt::CrossCursor},
        {MMSG_CURSOR, CURSOR_OWN, CURSOR_ARROW, false, Qt::ArrowCursor},
        {MMSG_CURSOR, CURSOR_OWN, CURSOR_MOVE, false, std::nullopt},
        {MMSG_REPAINT, 0, 0, true, std::nullopt},
        {MMSG_SELECTMODE, -1, 0, true, std::nullopt},
        {MMSG_INSERTED, 3, 0, true, std::nullopt},
        {MMSG_REMOVED, -1, 0, true, std::nullopt},
        {MMSG_CURRENT, 1, 0, true, std::nullopt},
        {MMSG_APPENDED, 2, 0, true, std::nullopt},
    };
    LxPresentWidget canvas(false);
    std::vector<std::pair<eMMsg, int>> relayed;
    QObject::connect(&canvas, &LxWidget::postCustomMsg, [&](eMMsg msg, int value) { relayed.emplace_back(msg, value); });
    for (const Case& c : cases) {
        relayed.clear();
        canvas.onRecvMeasureMsg(c.msg, c.a, c.b);
        const std::vector<std::pair<eMMsg, int>> expected =
            c.relayed ? std::vector<std::pair<eMMsg, int>>{{c.msg, c.a}} : std::vector<std::pair<eMMsg, int>>{};
        EXPECT_EQ(relayed, expected) << c.msg;
        if (c.cursor) {
            EXPECT_EQ(canvas.cursor().shape(), *c.cursor) << c.msg << " " << c.a << " " << c.b;
        }
    }
}

class CanvasMouseTest : public CanvasTest {
protected:
    CanvasMouseTest()
    {
        // Widget and image of one size at 100 %: widget points are image pixels.
        live.resize(640, 480);
        live.setInitSize(640, 480);
        live.setAuxRect(AUXRECT_WB, QRect(QPoint(100, 100), QPoint(300, 200)));
        live.hideAuxRect(AUXRECT_WB, false);
        QObject::connect(&live, &LxPresentWidget::auxRectChanged,
                         [this](QRect r, eAuxRectType type) { changes.emplace_back(r, type); });
    }

    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, pos, button, held, Qt::NoModifier);
        QApplication::sendEvent(&live, &event);
    }

    LxMeasureManager* manager() { return live.getMManager(); }

    LxPresentWidget live{true};
    std::vector<std::pair<QRect, eAuxRectType>> changes;
};

TEST_F(CanvasMouseTest, DragsARegionHandleAndLeavesTheToolForSelect)
{
    manager()->setMeasureMode(MODE_LINE);
    send(QEvent::MouseMove, {300, 150});
    EXPECT_EQ(live.cursor().shape(), Qt::SizeHorCursor);
    send(QEvent::MouseButtonPress, {300, 150}, Qt::LeftButton);
    EXPECT_EQ(manager()->measureMode(), MODE_SELECT);
    send(QEvent::MouseMove, {250, 150}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {250, 150}, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, QRect(QPoint(100, 100), QPoint(250, 200)));
    EXPECT_EQ(changes[0].second, AUXRECT_WB);
    EXPECT_TRUE(manager()->getShapeListRef().isEmpty());
}

TEST_F(CanvasMouseTest, HiddenRegionLeavesTheMouseToTheManager)
{
    live.hideAuxRect(AUXRECT_WB, true);
    manager()->setMeasureMode(MODE_POINT);
    send(QEvent::MouseMove, {200, 150});
    send(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton);
    EXPECT_TRUE(changes.empty());
    ASSERT_EQ(manager()->getShapeListRef().size(), 1);
    EXPECT_EQ(manager()->getShapeListRef().first()->getPt(0), QPointF(200, 150));
}

// Counts the paints of the widget it filters.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

int countOf(const QImage& image, bool (*kind)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += kind(image.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

// Shapes taken from a file show their figures in the canvas's first paint and
// their labels in the paint the canvas asks for right after; that paint
// looks as every later one does.
TEST_F(CanvasTest, PaintsTheLabelsOfShapesFromAFileInTheSecondPaint)
{
    const auto box = [] {
        LxShape* rect = LxShapeFactory::createShape(SHAPE_RECT);
        rect->setPt(0, QPointF(120, 150));
        rect->setPt(1, QPointF(280, 250));
        rect->m_color = QColor(0, 160, 0);
        rect->m_penWidth = 3;
        return rect;
    };
    LxPresentWidget canvas(false);
    canvas.resize(400, 300);
    canvas.present(filled(400, 300, QImage::Format_RGB888, qRgb(255, 255, 255)));
    LxMeasureManager* manager = canvas.getMManager();
    manager->addExifShapes({});
    EXPECT_FALSE(manager->labelsHeld()) << "nothing taken, nothing held";

    // Read back (widget points are image pixels here): the first paint has
    // the box, the second its labels and their block's frame too.
    LxShape* shape = box();
    manager->addExifShapes({shape});
    ASSERT_TRUE(manager->labelsHeld());
    const QImage first = canvas.grab().toImage();
    EXPECT_FALSE(manager->labelsHeld());
    const QImage second = canvas.grab().toImage();
    EXPECT_EQ(countOf(first, [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }), 0);
    EXPECT_GT(countOf(second, [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }), 0);
    const QRect block = shape->getLabelUpdateRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            if (!block.contains(x, y)) {
                ASSERT_EQ(first.pixel(x, y), second.pixel(x, y)) << x << "," << y << " outside the label block";
            }
        }
    }
    EXPECT_EQ(second, canvas.grab().toImage());

    // Shown: the canvas asks for the second paint itself, once.
    manager->addExifShapes({box()});
    PaintCounter counter;
    canvas.installEventFilter(&counter);
    canvas.show();
    while (counter.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(manager->labelsHeld());
    // The second paint is a queued update: on a busy machine it may take
    // more than one turn of the event loop to come.
    QElapsedTimer waited;
    waited.start();
    while (counter.paints < 2 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(counter.paints, 2) << "the labels' paint follows by itself";
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 2) << "and only once";
}

}  // namespace
