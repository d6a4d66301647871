// The light-source frequency (AC 60 Hz, AC 50 Hz, DC); its controls come with their own change.
#ifndef KELVRIX_LXPOWERPANEL_H
#define KELVRIX_LXPOWERPANEL_H

#include "panels/lxpanel.h"

class LxPowerPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxPowerPanel(QWidget* parent = nullptr);

    void setChecked(int, bool) {}

signals:
    void clickedLightFrequency(int id, bool checked);
    void expTimeStepChanged(float ms);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif
