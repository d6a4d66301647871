// A shape with several measured values shows them apart, one per line: the
// label ink comes as one band of rows per value, whatever the zoom and
// whatever the font (the fonts a Latin and a CJK language get).
#include "measure/lxshapefactory.h"
#include "shapefixture.h"

#include <QApplication>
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

}  // namespace
