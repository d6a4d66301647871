// Automatic white balance with a temperature slider; the slider can be
// moved only while the automatic mode is off.
#ifndef KELVRIX_LXAWBPANEL_H
#define KELVRIX_LXAWBPANEL_H

#include "panels/lxwbpanel.h"

class QCheckBox;
class QPushButton;

// Fills in the white-balance interface of LxWBPanel with an automatic mode; enableTint and the
// tint row come from the base class.
class LxAWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    explicit LxAWBPanel(QWidget* parent = nullptr);

    // These return the child widgets, which are null until initGroupBox has run.
    QCheckBox* autoBox() const { return m_autoBox; }
    QSlider* tempSlider() const { return m_temp.slider; }
    QLabel* tempValueLabel() const { return m_temp.value; }
    QPushButton* defaultsButton() const { return m_dftBtn; }

public slots:
    void enableTemp(bool on) override;
    void enableAWB(bool on) override;
    void enableBtns(bool on) override;
    void setAutoWB(int value) override;
    void setTempValue(int value, int minimum, int maximum) override;
    bool isAutoWB() const override;
    int getTempSliderPos() const override;
    void setTempLabel(int value) override;

protected:
    void initGroupBox() override;

private slots:
    void onStateChangedAWB(int state);
    void onValueChangedWBTemp(int value);

private:
    QCheckBox* m_autoBox = nullptr;
    QPushButton* m_dftBtn = nullptr;
    // The temperature slider and its value label, both filled by createSliderRow.
    SliderRow m_temp {};
};

#endif
