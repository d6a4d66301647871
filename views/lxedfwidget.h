// The depth-of-field canvas: the fused picture, measured like a still image,
// with the live inset in one corner. While the inset is dragged, the corner it
// would land in is shaded. GUI thread only.
#ifndef KELVRIX_LXEDFWIDGET_H
#define KELVRIX_LXEDFWIDGET_H

#include "views/lxpresentwidget.h"

#include <QRect>

class LxAdditionWidget;
class QHBoxLayout;

class LxEdfWidget : public LxPresentWidget {
    Q_OBJECT
public:
    LxEdfWidget(QWidget* parent, ePOS corner);
    ~LxEdfWidget() override;

    // Moves the inset to a corner: 1, 3 or 8; any other value bottom-left.
    void setAdditionPos(const ePOS& corner);
    // A live frame into the inset, whose height follows the frame's shape.
    void presentAddtionWidget(const void* data, int width, int height);
    // The inset shows only while processing; either way the undo history goes.
    void setProcessing(const bool& on);

    LxAdditionWidget* inset() const { return m_inset; }
    QRect highlight() const { return m_highlight; }

public slots:
    void onAdditionRegionWillChange(QRect zone);
    void onAdditionRegionDidChange(ePOS corner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_insetLayout;
    QRect m_highlight;
    LxAdditionWidget* m_inset;
};

#endif
