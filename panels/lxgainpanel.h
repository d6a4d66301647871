// The conversion gain (LCG, HCG, HDR); its controls come with their own change.
#ifndef KELVRIX_LXGAINPANEL_H
#define KELVRIX_LXGAINPANEL_H

#include "panels/lxpanel.h"

class LxGainPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxGainPanel(QWidget* parent = nullptr);

    void setGainMode(int, int, bool) {}

signals:
    void clickedGain(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif
