// The small live picture over the depth-of-field canvas. The user drags it
// towards a corner of the canvas: while dragging it names the corner zone
// under the pointer, on release the corner it should jump to; it never moves
// itself. Its mouse input never reaches the canvas beneath. GUI thread only.
#ifndef KELVRIX_LXADDITIONWIDGET_H
#define KELVRIX_LXADDITIONWIDGET_H

#include "views/lxauxrect.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

class LxAdditionWidget : public QWidget {
    Q_OBJECT
public:
    // corner: where the inset starts (1, 3, 6 or 8).
    LxAdditionWidget(QWidget* parent, ePOS corner);

    // Copies a 24-bit frame (rows filled to 4 bytes); a new size first makes
    // a grey picture of that size.
    void present(const void* data, int width, int height);
    void initSize(int width, int height);

    const QImage& image() const { return m_image; }

signals:
    // The corner zone under the pointer, in the parent's coordinates; a null
    // rectangle over no corner.
    void regionWillChange(QRect zone);
    void regionDidChange(ePOS corner);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_corner;  // an ePOS, or POS_OUTSIDE while the drag is over no corner
    QImage m_image;
    QSize m_imageSize{-1, -1};
};

#endif
