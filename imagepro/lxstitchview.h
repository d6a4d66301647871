// The stitching page: keeps the engine whose canvas it shows. Updates are
// not drawn yet. GUI thread only.
#ifndef KELVRIX_LXSTITCHVIEW_H
#define KELVRIX_LXSTITCHVIEW_H

#include "views/lxproview.h"

class CLxProcessor;

class LxStitchView : public LxProView {
    Q_OBJECT
public:
    explicit LxStitchView(QWidget* parent = nullptr);

    void installProcessor(CLxProcessor* processor) { m_processor = processor; }
    using LxProView::present;
    // One stitching update: canvas data and size, frame size and position,
    // quality, sharpness, canvas updated, canvas size changed.
    void present(void*, int, int, int, int, int, int, int, float, bool, bool) {}

private:
    CLxProcessor* m_processor = nullptr;
};

#endif
