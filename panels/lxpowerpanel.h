// The light-source frequency (AC 60 Hz, AC 50 Hz, DC). Every newly checked
// button, by the user or by the host, is reported with the exposure-time step
// that avoids flicker under that light.
#ifndef KELVRIX_LXPOWERPANEL_H
#define KELVRIX_LXPOWERPANEL_H

#include "panels/lxpanel.h"

class QRadioButton;

class LxPowerPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxPowerPanel(QWidget* parent = nullptr);

    // 0 AC 60 Hz, 1 AC 50 Hz, 2 DC; other codes change nothing.
    void setChecked(int code, bool on);
    // The code of the checked button, -1 with none.
    int GetCheckedIndex() const;

signals:
    void clickedLightFrequency(int id, bool checked);
    void expTimeStepChanged(float ms);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private slots:
    void onClickedLightFrequency(bool checked);

private:
    QRadioButton* m_ac50 = nullptr;
    QRadioButton* m_ac60 = nullptr;
    QRadioButton* m_dc = nullptr;
    QWidget* m_barParent;
};

#endif
