// Low or high bit depth; its controls come with their own change.
#ifndef KELVRIX_LXBITDEPTHPANEL_H
#define KELVRIX_LXBITDEPTHPANEL_H

#include "panels/lxpanel.h"

class LxBitdepthPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxBitdepthPanel(QWidget* parent = nullptr);

    void setBitdepthMode(int, int, bool) {}

signals:
    void clickedBitdepth(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif
