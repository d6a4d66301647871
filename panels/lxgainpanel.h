// The conversion gain (LCG, HCG, HDR).
#ifndef KELVRIX_LXGAINPANEL_H
#define KELVRIX_LXGAINPANEL_H

#include "panels/lxpanel.h"

class QRadioButton;

class LxGainPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxGainPanel(QWidget* parent = nullptr);

    // The camera's highest code picks the enabled buttons (1 without HDR,
    // 2 with it); code 0 LCG, 1 HCG, 2 HDR. Any other maximum or code
    // disables the body until the host enables the panel again.
    void setGainMode(int maxCode, int code, bool on);
    // The code of the checked button, -1 with none.
    int GetGainMode() const;

signals:
    void clickedGain(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QRadioButton* m_hcg = nullptr;
    QRadioButton* m_lcg = nullptr;
    QRadioButton* m_hdr = nullptr;
    QWidget* m_barParent;
};

#endif
