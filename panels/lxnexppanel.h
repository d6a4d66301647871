// The exposure panel with automatic exposure and its target, exposure time
// and gain; the gain is shown in hundredths.
#ifndef KELVRIX_LXNEXPPANEL_H
#define KELVRIX_LXNEXPPANEL_H

#include "panels/lxexppanel.h"

class LxNExpPanel : public LxExpPanel {
    Q_OBJECT
public:
    explicit LxNExpPanel(QWidget* parent = nullptr);

    QSlider* targetSlider() const { return m_targetSlider; }
    QLabel* targetLabel() const { return m_targetLabel; }

public slots:
    // The target slider only while automatic exposure is on.
    void enableTarget(bool on) override;
    void setTargetValue(int value, int minimum, int maximum) override;
    void setTargetLabel(int value) override;
    // Honours the millisecond unit.
    void setExpTimeLabel(unsigned int t) override;
    void setGainLabel(int value) override;

protected:
    void initGroupBox() override;

private:
    void onTargetValueChanged(int value);

    QSlider* m_targetSlider = nullptr;
    QLabel* m_targetLabel = nullptr;
};

#endif
