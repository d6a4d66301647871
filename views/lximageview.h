// A still image: an opened file, a snapshot or a triggered frame. It counts as
// unsaved while it exists only in memory or its shapes have undoable edits.
// GUI thread only.
#ifndef KELVRIX_LXIMAGEVIEW_H
#define KELVRIX_LXIMAGEVIEW_H

#include "picture/exifstore.h"
#include "views/lxcanvasview.h"

class LxImageView : public LxCanvasView {
    Q_OBJECT
public:
    // unsaved: the picture exists only in memory (snapshots, triggered frames).
    explicit LxImageView(bool unsaved, QWidget* parent = nullptr);

    // The file the picture was opened from or last saved to, and the print
    // of its entries then (picture/exifstore.h): a save keeps that file's
    // entries while it still has it; whatever it holds when not known.
    QString filePath() const { return m_path; }
    void setFilePath(const QString& path, const EntriesPrint& print = {})
    {
        m_path = path;
        m_print = print;
    }
    // True until the picture is first saved; a page opened from a file starts saved.
    bool isUnsaved() const { return m_unsaved; }

    using LxCanvasView::present;
    // Raw frames are for the live page only.
    void present(const void*, int, int) override {}
    eViewType type() override { return VIEW_IMAGE; }
    QString getCanvResInfo() override;
    bool saveEnabled() override;
    QImage getCurImage() override;
    // FITS files are shown without measuring.
    bool supportMeasure() override;
    bool closeView(bool save) override;
    // The page's own file when it is one the image writer saves, else the dialog.
    QString getSavePath() override;
    bool saveWithFilePath(const QString& path, bool withLayer, QString* reason = nullptr) override;

private:
    bool m_unsaved;
    QString m_path;
    EntriesPrint m_print;
};

#endif
