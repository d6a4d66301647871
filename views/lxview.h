// A page of the central tab widget: one canvas with a vertical scroll bar at
// its right and a horizontal one below, and the one interface through which
// the main window, the control-panel host and the cameras zoom, scroll,
// measure, present frames, save and close it. The base keeps the zoom steps,
// the scroll-bar arithmetic, fitting and the save dialog; each kind of page
// fills in the rest. GUI thread only.
#ifndef KELVRIX_LXVIEW_H
#define KELVRIX_LXVIEW_H

#include "measure/managertypes.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

class LxMeasureManager;
class QHBoxLayout;
class QScrollBar;

enum eViewType : int {
    VIEW_VIDEO = 0,    // live picture of the open camera
    VIEW_IMAGE = 1,    // still image
    VIEW_PROCESS = 2,  // composition result
};

class LxView : public QWidget {
    Q_OBJECT
public:
    explicit LxView(QWidget* parent = nullptr);

    // Picks the largest zoom step below the fit of the frame, never above 100 %.
    void fitWindow();
    // Zooms to a percentage (a step of g_zoom); 0 changes nothing.
    void updateScale(int percent);
    // Ranges of both bars for a scale: one bar unit is 10 image pixels.
    void updateScrollBar(double scale);
    // The index in g_zoom of the current scale; that of 100 % when none matches.
    int getScaleIndex();
    // Saves the picture under the save rules (quick) or a chosen name. The
    // file name on success (quick: the full path; else without folder), else
    // empty (a cancelled dialog, or a failed write, which the chosen-name
    // save also tells the user).
    QString saveImage(bool quick, bool withLayer);

    bool isFitted() const { return m_fitted; }
    bool isProcessing() const { return m_processing; }

    virtual void setInitSize(int width, int height);
    // The page's first picture, shown as it is (no grey picture of its size
    // made first); pages that show no picture take its size alone.
    virtual void setInitPicture(const QImage& picture);
    virtual void resetMManager();
    virtual LxMeasureManager* getMManager();
    virtual QPointF getCenter2Image();
    // Image columns visible at the current zoom.
    virtual double getWidth2Image();
    // "width x height" of the picture; empty without one.
    virtual QString getCanvSizeInfo();
    virtual QString getCanvResInfo();
    // True while the page holds unsaved work.
    virtual bool saveEnabled();
    virtual bool quickSaveEnabled();
    virtual void setProcessing(bool processing);
    virtual double getScale();
    virtual void present(const void* data, int width, int height) = 0;
    virtual eViewType type() = 0;
    virtual QImage getCurImage();
    virtual bool supportMeasure();
    // Lets the page save (when asked) and stop before it goes; false only
    // when the save failed to write, and the page must then stay.
    virtual bool closeView(bool save);
    virtual void setWatermark(const QString& text);
    virtual QString getWatermark();
    // A name chosen in the save dialog; empty when the user cancelled.
    virtual QString getSavePath();
    virtual void setScale(double scale);
    virtual QSize getWidgetSize();
    virtual QSize getCanvasSize();
    virtual QSize getFrameSize();
    // Writes the page's picture to path; a file not written puts why in
    // reason (empty when there is nothing to tell).
    virtual bool saveWithFilePath(const QString& path, bool withLayer, QString* reason = nullptr);
    virtual void setOffsetY(int y);
    virtual void setOffsetX(int x);
    virtual QPoint getOffsetPt();

signals:
    void customMeasureMsg(eMMsg msg, int value);
    void close(eViewType type);
    void scaleIndexChanged(int index);
    void canvChanged();
    void canUndoChanged(bool bchanged);

public slots:
    void onVerScrollBarChanged(int y);
    void onHorScrollBarChanged(int x);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The save of a closing page, in the main window's layer mode; false
    // when nothing was saved (a cancelled dialog or a failed write), which
    // keeps the page open.
    bool saveOnClose();
    // The status text of a page's resolution; "NA" without one.
    static QString resolutionInfo(double pixelsPerMetre);

    bool m_fitted = false;
    bool m_processing = false;
    QHBoxLayout* m_topRow;  // the canvas goes in front of the vertical bar
    QScrollBar* m_vBar;
    QScrollBar* m_hBar;
};

#endif
