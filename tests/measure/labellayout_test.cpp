// A shape with several measured values shows them apart, one per line: the
// label ink comes as one band of rows per value, whatever the zoom and
// whatever the font (the fonts a Latin and a CJK language get).
#include "measure/lxshapefactory.h"
#include "shapefixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

bool isLabel(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 120 && qBlue(c) < 120;
}

// Runs of rows that hold label ink, with at least one clear row between runs.
int inkBands(const QImage& image)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = isLabel(image.pixel(x, y));
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

using LabelLayout = ShapeTest;

TEST_F(LabelLayout, SeveralValuesStandOnLinesOfTheirOwn)
{
    struct Row {
        eShapeType type;
        std::initializer_list<QPointF> pts;
        int lines;
    };
    const Row rows[] = {
        {SHAPE_RECT, {{100, 300}, {376, 500}}, 4},  // area, perimeter, width, length
        {SHAPE_CIRCLE, {{300, 400}, {400, 400}}, 3},
        {SHAPE_TWOCIRCLES, {{150, 400}, {200, 400}, {330, 400}, {330, 440}}, 3},
        {SHAPE_ANNULUS, {{300, 400}, {370, 400}, {300, 350}}, 2},
        {SHAPE_ARC, {{380, 450}, {300, 370}, {220, 450}}, 3},
        {SHAPE_VERTICAL4PT, {{100, 450}, {400, 450}, {250, 300}, {250, 400}}, 2},
    };
    const QFont before = QApplication::font();
    for (const char* family : {"DejaVu Sans", "Noto Sans CJK JP"}) {
        QApplication::setFont(QFont(QString::fromLatin1(family)));
        for (double scale : {0.5, 1.0, 2.0}) {
            context.scale = scale;
            for (const Row& r : rows) {
                std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(r.type));
                int i = 0;
                for (const QPointF& p : r.pts)
                    shape->setPt(i++, p + QPointF(0, 400));  // room above for the stack
                shape->m_label.shown = shape->m_label.supported;
                shape->m_color = Qt::darkGreen;
                shape->m_focused = false;
                // Painted as a canvas at that zoom paints it.
                QImage image(static_cast<int>(600 * scale), static_cast<int>(1000 * scale), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.scale(scale, scale);
                shape->paintShape(painter);
                painter.end();
                EXPECT_EQ(inkBands(image), r.lines) << "shape " << r.type << ", zoom " << scale << ", " << family;
            }
        }
    }
    QApplication::setFont(before);
}

// A label line drawn from the layout the shape keeps is the one drawText
// draws, pixel for pixel, at every zoom and sub-pixel place, and its box has
// the text's advance; a painter in another font draws as drawText does.
TEST_F(LabelLayout, KeptLayoutsDrawWhatDrawTextDraws)
{
    const QChar micro(0x00B5), squared(0x00B2), degree(0x00B0);
    const QString texts[] = {
        QStringLiteral(" L = 123.45 px "),
        QStringLiteral(" A = 9876543.21 ") + micro + QStringLiteral("m") + squared + QStringLiteral(" "),
        QStringLiteral(" 45.00") + degree + QStringLiteral(" "),
        QStringLiteral(" (12.50,1079.00) "),
        QStringLiteral(" W = 0.00 mm "),
    };
    std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(SHAPE_LINE));
    shape->setPt(0, QPointF(100, 300));
    shape->setPt(1, QPointF(400, 320));
    const auto drawn = [&](const QString& text, int line, double scale, const QPointF& shift, bool kept) {
        QImage image(700, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(shift);
        painter.scale(scale, scale);
        painter.setFont(shape->m_font);
        painter.setPen(QPen(Qt::red));
        const QRectF box = shape->getLabelRect(text, line);
        if (kept)
            shape->drawLabelLine(painter, box, text, line);
        else
            LxShape::drawLabelText(painter, box, text);
        return image;
    };
    for (double scale : {0.37, 0.5, 0.8, 1.0, 1.5, 3.0}) {
        shape->m_font.setPointSizeF(20 / scale);
        for (const QPointF& shift : {QPointF(0, 0), QPointF(0.3, 0.71), QPointF(-17.5, 3.25)}) {
            LxShape::m_offset = QPointF(shift.y(), shift.x());
            for (int line = 0; line < 5; ++line) {
                const QString& text = texts[line];
                EXPECT_EQ(shape->getLabelRect(text, line).width(), QFontMetricsF(shape->m_font).horizontalAdvance(text))
                    << text.toStdString();
                EXPECT_EQ(drawn(text, line, scale, shift, true), drawn(text, line, scale, shift, false))
                    << text.toStdString() << ", zoom " << scale << ", shift " << shift.x() << "," << shift.y();
            }
        }
    }
    // Another family in the painter: the kept layout is not the one to draw.
    const QString& text = texts[0];
    QImage kept(700, 500, QImage::Format_RGB32), plain(700, 500, QImage::Format_RGB32);
    for (QImage* image : {&kept, &plain}) {
        image->fill(Qt::white);
        QPainter painter(image);
        QFont other(QStringLiteral("Noto Sans CJK JP"));
        other.setPointSizeF(shape->m_font.pointSizeF());
        painter.setFont(other);
        painter.setPen(QPen(Qt::red));
        const QRectF box = shape->getLabelRect(text, 0);
        if (image == &kept)
            shape->drawLabelLine(painter, box, text, 0);
        else
            LxShape::drawLabelText(painter, box, text);
    }
    EXPECT_EQ(kept, plain);
}

}  // namespace
