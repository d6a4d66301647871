/*
 * Builds the measurement benchmarks' inputs: a fixed 1920 × 1080 RGB888 pattern made from simple
 * arithmetic on each pixel's coordinates, and n shapes that cycle through eight kinds.
 */
#include "drawing.h"

#include "measure/lxarea.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"

QImage benchPicture()
{
    QImage image(1920, 1080, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // The uchar casts keep only the low 8 bits of each sum, which gives repeating
            // hard-edged bands.
            row[3 * x] = uchar(x ^ y);
            row[3 * x + 1] = uchar(x + 2 * y);
            row[3 * x + 2] = uchar(3 * x - y);
        }
    }
    return image;
}

std::vector<std::unique_ptr<LxShape>> benchDrawing(int n)
{
    std::vector<std::unique_ptr<LxShape>> shapes;
    for (int i = 0; i < n; ++i) {
        // Anchors cycle through x 40..1839 and y 40..1039, inside the 1920 × 1080 picture.
        const QPointF at(40 + (i * 37) % 1800, 40 + (i * 53) % 1000);
        std::unique_ptr<LxShape> s;
        int points = 2;
        switch (i % 8) {
        case 0: s = std::make_unique<LxRect>(); break;
        case 1: s = std::make_unique<LxEllipse>(); break;
        case 2: s = std::make_unique<LxArbLine>(); break;
        case 3: s = std::make_unique<LxArrow>(); break;
        case 4: s = std::make_unique<LxPolygon>(); points = 6; break;
        case 5: s = std::make_unique<LxCurve>(); points = 20; break;
        case 6: s = std::make_unique<LxText>(); s->setText(QStringLiteral("cell %1").arg(i)); break;
        default: s = std::make_unique<LxPoint>(); points = 1; break;
        }
        // Points lie at small offsets from the anchor: the y offset is 2p(p mod 3), so point 2
        // sits 6 right and 8 down.
        for (int p = 0; p < points; ++p)
            s->setPt(p, at + QPointF(3 * p, 2 * p * (p % 3)));
        shapes.push_back(std::move(s));
    }
    return shapes;
}
