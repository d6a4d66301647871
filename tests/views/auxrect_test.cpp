// Region rectangles: hit tests, drag steps with their limits, and painting.
#include "viewsfixture.h"

#include "views/lxauxrect.h"
#include "views/lxpresentwidget.h"

#include <QPainter>

#include <optional>

namespace {

// QRect with these corners includes both, so the rectangle is 201 wide and 101 high; later cases
// measure their limits against these sizes.
const QRect kRect(QPoint(100, 100), QPoint(300, 200));

class AuxRectTest : public ViewsTest {
protected:
    AuxRectTest()
    {
        // The scale and image bounds are statics shared by every rectangle, so each fixture resets
        // them; the drag cases change the scale per case.
        LxAuxRect::m_fScale = 1.0;
        LxAuxRect::m_iMaxW = 640;
        LxAuxRect::m_iMaxH = 480;
        rect.setAuxRect(kRect);
        rect.setHidden(false);
        // Every size change is kept in order, so a test can count how many times a drag reported,
        // and each report must carry the white-balance type.
        QObject::connect(&rect, &LxAuxRect::sizeChanged, [this](QRect r, eAuxRectType type) {
            reported.push_back(r);
            EXPECT_EQ(type, AUXRECT_WB);
        });
    }

    LxAuxRect rect{QStringLiteral("wb"), Qt::red, AUXRECT_WB, nullptr};
    std::vector<QRect> reported;
};

// Handles sit at the corners and at the middle of each edge, reaching just under 5 pixels out:
// (250, 100) lies on the top edge yet is outside, while (150, 101) is inside.
TEST(AuxRectHitTest, FindsHandlesInsideAndOutside)
{
    struct Case {
        QPointF pt;
        int pos;
    };
    const Case cases[] = {
        {{101, 150}, POS_LEFT},     {{200, 104}, POS_TOP},        {{200, 150}, POS_INSIDE},
        {{96, 96}, POS_TOPLEFT},    {{95, 100}, POS_OUTSIDE},     {{150, 101}, POS_INSIDE},
        {{300, 150}, POS_RIGHT},    {{200, 200}, POS_BOTTOM},     {{304.9, 204.9}, POS_BOTTOMRIGHT},
        {{100, 200}, POS_BOTTOMLEFT}, {{300, 100}, POS_TOPRIGHT}, {{250, 100}, POS_OUTSIDE},
        {{305, 150}, POS_OUTSIDE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxAuxRect::getPosType(c.pt, kRect), c.pos) << c.pt.x() << "," << c.pt.y();
}

TEST_F(AuxRectTest, DragStepsStayWithinTheLimits)
{
    struct Case {
        const char* what;
        double scale;
        QPointF press;
        QPointF to;
        std::optional<QRect> result;  // none: refused
    };
    // The cases set the limits: a width of 21 or a height of 25 is refused, the edges stay 5
    // pixels from the image bounds (640 - 5 = 635), and the top keeps 15 pixels for the title at
    // 100 %, 25 at 50 %; a move of (10.4, -3.6) rounds to (10, -4).
    const Case cases[] = {
        {"right edge to a width of 20", 1, {300, 150}, {120, 150}, std::nullopt},
        {"right edge 4 from the image edge", 1, {300, 150}, {636, 150}, std::nullopt},
        {"right edge 5 from the image edge", 1, {300, 150}, {635, 150}, QRect(QPoint(100, 100), QPoint(635, 200))},
        {"right edge to 250", 1, {300, 150}, {250, 150}, QRect(QPoint(100, 100), QPoint(250, 200))},
        {"inside moves by rounded steps", 1, {200, 150}, {210.4, 146.4}, QRect(QPoint(110, 96), QPoint(310, 196))},
        {"left edge at 4", 1, {100, 150}, {4, 150}, std::nullopt},
        {"top edge under the title room", 1, {200, 100}, {200, 14}, std::nullopt},
        {"top edge at the title room", 1, {200, 100}, {200, 15}, QRect(QPoint(100, 15), QPoint(300, 200))},
        {"zoomed out, top at 24", 0.5, {200, 100}, {200, 24}, std::nullopt},
        {"zoomed out, top at 25", 0.5, {200, 100}, {200, 25}, QRect(QPoint(100, 25), QPoint(300, 200))},
        {"bottom-right corner", 1, {300, 200}, {400.7, 300.2}, QRect(QPoint(100, 100), QPoint(400, 300))},
        {"bottom to a height of 24", 1, {200, 200}, {200, 124}, std::nullopt},
        {"press outside drags nothing", 1, {50, 50}, {80, 80}, std::nullopt},
    };
    for (const Case& c : cases) {
        LxAuxRect::m_fScale = c.scale;
        // Each case starts from kRect with no reports, so one case's drag cannot carry into the
        // next.
        rect.setAuxRect(kRect);
        reported.clear();
        rect.hasFocus(c.press);
        rect.mousePress(c.press);
        rect.mouseMove(c.to);
        // A refused drag leaves kRect and sends nothing; an accepted one sends exactly one change.
        EXPECT_EQ(rect.getAuxRect(), c.result.value_or(kRect)) << c.what;
        EXPECT_EQ(reported.size(), c.result ? 1u : 0u) << c.what;
    }
}

TEST_F(AuxRectTest, HiddenRectangleTakesNoMouse)
{
    rect.setHidden(true);
    // Hidden, even a point well inside neither takes focus nor finds a handle.
    EXPECT_FALSE(rect.hasFocus({200, 150}));
    EXPECT_EQ(rect.mouseHover({200, 150}), POS_OUTSIDE);
    rect.setHidden(false);
    EXPECT_TRUE(rect.hasFocus({200, 150}));
    EXPECT_EQ(rect.mouseHover({300, 150}), POS_RIGHT);
}

// Handles take the grey that stands out on the canvas picture under them,
// and grow as the zoom goes down; a rectangle under 11 pixels wide is not drawn.
TEST_F(AuxRectTest, PaintsHandlesInTheInverseGreyOfThePicture)
{
    struct Case {
        QRect rect;
        double scale;
        QPoint handleCorner;  // top-left pixel of the top-left handle; none when (-1, -1)
    };
    // The handle corner moves from 95 to 90 at half zoom: its 5 screen pixels become 10 image
    // pixels.
    const Case cases[] = {
        {QRect(100, 100, 201, 101), 1.0, {95, 95}},
        {QRect(100, 100, 201, 101), 0.5, {90, 90}},
        {QRect(100, 100, 11, 50), 1.0, {95, 95}},
        {QRect(100, 100, 10, 50), 1.0, {-1, -1}},
    };
    LxPresentWidget canvas(false);
    canvas.setInitSize(640, 480);  // grey 171: handles in 255 - 171
    LxAuxRect onCanvas(QStringLiteral("wb"), Qt::red, AUXRECT_WB, &canvas);
    onCanvas.setHidden(false);
    for (const Case& c : cases) {
        LxAuxRect::m_fScale = c.scale;
        onCanvas.setAuxRect(c.rect);
        // A fresh white target per case lets the undrawn case compare the whole image to white.
        QImage target(640, 480, QImage::Format_RGB32);
        target.fill(Qt::white);
        {
            QPainter painter(&target);
            onCanvas.paint(painter, QPoint(0, 0));
        }
        if (c.handleCorner.x() < 0) {
            QImage white(640, 480, QImage::Format_RGB32);
            white.fill(Qt::white);
            EXPECT_EQ(target, white) << c.rect.width();
            continue;
        }
        EXPECT_EQ(target.pixel(c.handleCorner), qRgb(84, 84, 84)) << c.scale;
        // The pixel just beyond the handle corner stays white, so the handle starts exactly there.
        EXPECT_EQ(target.pixel(c.handleCorner - QPoint(1, 1)), qRgb(255, 255, 255)) << c.scale;
        // Twelve pixels below the top-left corner, past the handle, the outline shows in the
        // rectangle's red.
        EXPECT_EQ(target.pixel(c.rect.left(), c.rect.top() + 12), qRgb(255, 0, 0)) << c.scale;
    }
}

}  // namespace
