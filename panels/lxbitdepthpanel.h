// Low (8-bit) or high bit depth; the high button names the camera's depth.
#ifndef KELVRIX_LXBITDEPTHPANEL_H
#define KELVRIX_LXBITDEPTHPANEL_H

#include "panels/lxpanel.h"

class QRadioButton;

class LxBitdepthPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxBitdepthPanel(QWidget* parent = nullptr);

    // The camera's deepest depth in bits picks the buttons' captions and
    // which are enabled; code 0 low, 1 high, any other code disables the body
    // until the host enables the panel again.
    void setBitdepthMode(int maxDepth, int code, bool on);
    // The code of the checked button, -1 with none.
    int GetBitdepthMode() const;

signals:
    void clickedBitdepth(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QRadioButton* m_low = nullptr;
    QRadioButton* m_high = nullptr;
    QWidget* m_barParent;
};

#endif
