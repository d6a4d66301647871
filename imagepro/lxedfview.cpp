/*
 * Puts a present widget at the front of the top row and shows fused frames in it.
 */
#include "lxedfview.h"

#include "views/lxpresentwidget.h"

#include <QHBoxLayout>

LxEdfView::LxEdfView(QWidget* parent, ePOS)
    : LxProView(parent)
    , m_canvas(new LxPresentWidget(false, this))
{
    m_topRow->insertWidget(0, m_canvas);
}

void LxEdfView::presentResult(void* data, int width, int height)
{
    if (!data || width <= 0 || height <= 0)
        return;
    // Rows are padded to 4 bytes: width 5 gives 15 bytes, stride 16.
    const int stride = ((width * 24 + 31) / 32) * 4;
    m_canvas->present(QImage(static_cast<const uchar*>(data), width, height, stride, QImage::Format_RGB888));
}
