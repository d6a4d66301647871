// The extended-depth-of-field page: the fused result of the running engine on
// a measuring canvas, with the live frame in a corner inset while processing
// runs; afterwards the result stays to be measured and saved. GUI thread only.
#ifndef KELVRIX_LXEDFVIEW_H
#define KELVRIX_LXEDFVIEW_H

#include "views/lxauxrect.h"
#include "views/lxproview.h"

class LxEdfWidget;

class LxEdfView : public LxProView {
    Q_OBJECT
public:
    // corner: where the live-frame inset sits while processing runs.
    LxEdfView(QWidget* parent, ePOS corner);

    LxEdfWidget* canvas() const { return m_canvas; }

    void setInitSize(int width, int height) override;
    void setProcessing(bool processing) override;
    // A live frame, for the inset.
    void present(const void* data, int width, int height) override;
    void setScale(double scale) override;
    void setOffsetY(int y) override;
    void setOffsetX(int x) override;

    // The fused image: 24-bit RGB, rows filled to 4 bytes; shown only when it
    // has the size the page was given.
    void presentResult(void* data, int width, int height);
    // The fused picture; null before the engine gave one.
    QImage getCurImage() override;

private:
    LxEdfView(LxEdfWidget* canvas, QWidget* parent);

    LxEdfWidget* m_canvas;
    bool m_fused = false;  // a result was shown
};

#endif
