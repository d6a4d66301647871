// The base of the composition pages (stitching, extended depth of field): a
// result that counts as unsaved until it is saved once, and processing that
// stops when the page closes. GUI thread only.
#ifndef KELVRIX_LXPROVIEW_H
#define KELVRIX_LXPROVIEW_H

#include "views/lxview.h"

class LxProView : public LxView {
    Q_OBJECT
public:
    explicit LxProView(QWidget* parent = nullptr);

    // Frames reach composition pages through their engines.
    void present(const void*, int, int) override {}
    eViewType type() override { return VIEW_PROCESS; }
    bool saveEnabled() override { return !m_saved; }
    bool closeView(bool save) override;

protected:
    bool m_saved = false;  // set by a successful save
};

#endif
