// The stitching page: the growing mosaic of the running engine on its canvas,
// with scroll bars that follow the current frame in track mode and scroll
// freely otherwise; when processing ends the stitched area stays as a picture
// to be measured and saved. GUI thread only.
#ifndef KELVRIX_LXSTITCHVIEW_H
#define KELVRIX_LXSTITCHVIEW_H

#include "views/lxproview.h"

class CLxProcessor;
class LxStitchWidget;

class LxStitchView : public LxProView {
    Q_OBJECT
public:
    explicit LxStitchView(QWidget* parent = nullptr);

    LxStitchWidget* canvas() const { return m_stitchWidget; }

    void setInitSize(int width, int height) override;
    // Switching off ends the stitch; the engine must still exist then.
    void setProcessing(bool processing) override;
    // A live camera frame.
    void present(const void* data, int width, int height) override;
    void setScale(double scale) override;
    // While processing, a quarter of the canvas, so that fitting shows a
    // useful part of it.
    QSize getFrameSize() override;
    void setOffsetY(int y) override;
    void setOffsetX(int x) override;

    // The engine whose canvas the page shows; owned by the camera.
    void installProcessor(CLxProcessor* processor);
    // One stitching update: canvas data and size, frame size and position,
    // quality, sharpness, canvas updated, canvas size changed.
    void present(void* canvas, int canvasW, int canvasH, int frameW, int frameH, int x, int y, int quality,
                 float sharpness, bool bupdate, bool bsize);
    // The notice shown while the engine grows its canvas.
    void setExpandNotice(bool on);

public slots:
    void onCanvasSizeChanged(double scale);
    void onTrackModeChanged(bool bTrack);

private:
    LxStitchView(LxStitchWidget* canvas, QWidget* parent);

    LxStitchWidget* m_stitchWidget;
};

#endif
