// The extended-depth-of-field page: shows the fused result of the running
// engine. GUI thread only.
#ifndef KELVRIX_LXEDFVIEW_H
#define KELVRIX_LXEDFVIEW_H

#include "views/lxauxrect.h"
#include "views/lxproview.h"

class LxPresentWidget;

class LxEdfView : public LxProView {
    Q_OBJECT
public:
    // corner: where the live-frame inset sits while processing runs.
    LxEdfView(QWidget* parent, ePOS corner);

    // The fused image: 24-bit RGB, rows filled to 4 bytes.
    void presentResult(void* data, int width, int height);

private:
    LxPresentWidget* m_canvas;
};

#endif
