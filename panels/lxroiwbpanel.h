// White balance by red, green and blue gains with the global automatic,
// manual and region modes; the gains can be changed in manual mode only.
#ifndef KELVRIX_LXROIWBPANEL_H
#define KELVRIX_LXROIWBPANEL_H

#include "panels/lxwbpanel.h"

class QPushButton;
class QRadioButton;

class LxROIWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    explicit LxROIWBPanel(QWidget* parent = nullptr);

    // These accessors hand out the panel's controls; their states are set only through the slots
    // below.
    QSlider* redSlider() const { return m_red.slider; }
    QSlider* greenSlider() const { return m_green.slider; }
    QSlider* blueSlider() const { return m_blue.slider; }
    QPushButton* defaultsButton() const { return m_dftBtn; }
    QRadioButton* globalButton() const { return m_globalBtn; }
    QRadioButton* manualButton() const { return m_manualBtn; }
    QRadioButton* regionButton() const { return m_regionBtn; }

public slots:
    // The defaults button has no mode rule and follows the request directly.
    void enableBtnDft(bool on) override;
    void enableWBR(bool on) override;
    void enableWBG(bool on) override;
    void enableWBB(bool on) override;
    // Touches only the mode buttons; the gain enables stay as setAutoWB left them.
    void enableWBMode(bool on) override;
    // 0 manual, 2 region, any other value with bit 0 or bits above 1 set global.
    void setAutoWB(int value) override;
    void setWBRValue(int value, int minimum, int maximum) override;
    void setWBGValue(int value, int minimum, int maximum) override;
    void setWBBValue(int value, int minimum, int maximum) override;
    // True only while the manual button is checked. No button is checked at first, so it is false
    // until the first setAutoWB or click.
    bool isManual() const override;
    // True only while the region button is checked, which setAutoWB does for value 2 alone.
    bool isROi() const override;
    int getWBRSliderPos() const override;
    int getWBGSliderPos() const override;
    int getWBBSliderPos() const override;
    void setWBRLabel(int value) override;
    void setWBGLabel(int value) override;
    void setWBBLabel(int value) override;

protected:
    void initGroupBox() override;

private slots:
    void onWBRadioClicked();
    void onWBRValueChanged(int value);
    void onWBGValueChanged(int value);
    void onWBBValueChanged(int value);

private:
    QRadioButton* m_globalBtn = nullptr;
    QRadioButton* m_manualBtn = nullptr;
    QRadioButton* m_regionBtn = nullptr;
    SliderRow m_red {};
    SliderRow m_green {};
    SliderRow m_blue {};
    // The only push button here; this panel has no one-push white balance button.
    QPushButton* m_dftBtn = nullptr;
};

#endif
