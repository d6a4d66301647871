// Burning shapes and the watermark into an image's pixels.
#include "lxexiv2manager.h"

#include "measure/lxshape.h"

#include <QImage>
#include <QPainter>
#include <QTextOption>

void LxExiv2Manager::burn(QList<LxShape*> shapes, QImage& image)
{
    if (shapes.isEmpty() || image.isNull())
        return;
    QPainter painter(&image);
    // The best antialiasing for images: Qt 5.15 deprecates the "high
    // quality" hint, which only ever changed OpenGL painting.
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes paint at their image coordinates; canvases set their own offset
    // again before they paint.
    LxShape::m_offset = QPointF(0, 0);
    for (LxShape* shape : shapes) {
        if (!shape)
            continue;
        shape->m_focused = false;
        if (shape->m_type >= SHAPE_RECT && shape->m_type <= SHAPE_CROSSVLINE && shape->m_type != SHAPE_CALIBRATION)
            shape->paintShape(painter);
    }
}

void LxExiv2Manager::burnWatermark(const QString& text, QImage& image)
{
    if (text.isEmpty() || image.isNull())
        return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(Qt::darkGreen));
    QFont font = painter.font();
    font.setWeight(75);
    font.setPixelSize(20);
    painter.setFont(font);
    QTextOption option(Qt::AlignRight | Qt::AlignBottom);
    option.setWrapMode(QTextOption::WordWrap);
    painter.drawText(QRectF(0, 0, image.width() - 20, image.height() - 20), text, option);
}
