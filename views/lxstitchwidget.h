// The stitching canvas. While a stitch runs it shows the visible part of the
// engine's canvas, fetched already scaled to screen pixels, with the current
// camera frame drawn live where the engine last placed it, an outline coloured
// by how well it was registered, a sharpness bar and a notice while the canvas
// grows. In track mode the view follows the current frame; a double click on
// empty canvas switches to free scrolling and back. When the stitch ends the
// stitched area becomes the canvas's still picture.
//
// GUI thread only. The one cross-thread access is the engine canvas's
// getData, which takes the canvas lock. The engine belongs to the camera; the
// canvas forgets it when the stitch ends.
#ifndef KELVRIX_LXSTITCHWIDGET_H
#define KELVRIX_LXSTITCHWIDGET_H

#include "views/lxwidget.h"

#include <QColor>
#include <QFont>
#include <QRect>

class CLxBlend;
class CLxProcessor;

// The part of the engine's canvas scaled to width x height, as the page shows
// and saves it: 8-bit RGB where frames cover all of it; else 32-bit with the
// uncovered pixels transparent black. Null when the engine has nothing to read.
QImage readMosaic(CLxBlend& blend, int width, int height, const QRect& part);

class LxStitchWidget : public LxWidget {
    Q_OBJECT
public:
    explicit LxStitchWidget(QWidget* parent = nullptr);

    void setScale(const double& scale);
    // The canvas size; centred on the current frame once a stitch shows.
    void setInitSize(int width, int height);
    void setXOffset(int x);
    void setYOffset(int y);
    // One stitch update: canvas pointer (tested for null only) and size,
    // current frame size and position, registration quality, sharpness, new
    // blends on the canvas, canvas size changed.
    void present(void* canvas, int canvasW, int canvasH, int frameW, int frameH, int x, int y, int quality,
                 float sharpness, bool bupdate, bool bsize);
    // A live camera frame (24-bit, rows filled to 4 bytes).
    void present(const void* frame, int width, int height);
    // Fetches the visible part when forced, asked for, or in track mode.
    void updateRoiImage(bool force);
    // Stops the engine and keeps the stitched area as the picture.
    void endStitch();
    void setTrack(const bool& on);
    // The visible canvas rectangle for a frame at (x, y) of w x h.
    void calcRoiRect(const int& x, const int& y, const int& w, const int& h);

    void installProcessor(CLxProcessor* processor) { m_processor = processor; }
    // Set while the engine grows its canvas.
    void setExpandNotice(bool on);

    bool isTracking() const { return m_track; }
    bool isStarted() const { return m_started; }
    QRect roiRect() const { return m_roiRect; }
    const QImage& roiImage() const { return m_roiImage; }
    const QImage& liveImage() const { return m_liveImage; }
    QColor frameColor() const { return m_frameColor; }
    float sharpness() const { return m_sharpness; }

signals:
    void canvasSizeChanged(double scale);
    void trackModeChanged(bool track);
    void changeVerScrollValue(int value);
    void changeHorScrollValue(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Canvas size, centre and the shapes' limits together.
    void setCanvasSize(int width, int height);
    void paintFrame(QPainter& painter);
    // A changed view: fetched at the next stitch update, or shown at once
    // when no stitch runs.
    void viewChanged();

    QImage m_liveImage;
    QPoint m_framePos;
    QSize m_frameSize{-1, -1};
    QImage m_roiImage;
    QRect m_roiRect;
    bool m_track = false;
    bool m_roiDirty = false;
    bool m_started = false;
    QColor m_frameColor{0, 255, 0};
    float m_sharpness = 0;
    CLxProcessor* m_processor = nullptr;
    bool m_showExpandNotice = false;
    QFont m_font;
};

#endif
