// The base of the composition pages (stitching, extended depth of field): one
// measuring canvas in front of the vertical scroll bar, owned by the page, a
// result that counts as unsaved until it is saved once, and processing that
// stops when the page closes. GUI thread only.
#ifndef KELVRIX_LXPROVIEW_H
#define KELVRIX_LXPROVIEW_H

#include "views/lxview.h"

class LxWidget;

class LxProView : public LxView {
    Q_OBJECT
public:
    // Takes the canvas over: it goes first into the canvas row, its messages
    // and undo state are relayed as the page's.
    LxProView(LxWidget* canvas, QWidget* parent);
    ~LxProView() override;

    void resetMManager() override;
    LxMeasureManager* getMManager() override;
    QPointF getCenter2Image() override;
    QString getCanvResInfo() override;
    // Unsaved until saved once, and again after every undoable edit.
    bool saveEnabled() override;
    double getScale() override;
    eViewType type() override { return VIEW_PROCESS; }
    bool closeView(bool save) override;
    QSize getWidgetSize() override;
    QSize getCanvasSize() override;
    bool saveWithFilePath(const QString& path, bool withLayer, QString* reason = nullptr) override;
    // The composed picture so far; null before the engine gave one.
    QImage getCurImage() override;
    QPoint getOffsetPt() override;
    // True once the result was written to a file.
    bool wasSaved() const { return m_saved; }
    // A saved result is saved again to its file, as an opened picture is.
    QString getSavePath() override;

protected:
    bool m_saved = false;  // set by a successful save
    QString m_path;        // the file of the last save

private:
    LxWidget* m_proCanvas;
};

#endif
