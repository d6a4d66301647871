// White balance by red, green and blue gains, optionally with the global and
// manual mode buttons. With modes the gains can be enabled only in manual
// mode and the one-push button only in region mode.
#ifndef KELVRIX_LXRGBWBPANEL_H
#define KELVRIX_LXRGBWBPANEL_H

#include "panels/lxwbpanel.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;

class LxRGBWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    // withModes is read by initGroupBox, which runs from this constructor to pick the layout, so
    // it cannot change afterwards.
    LxRGBWBPanel(QWidget* parent, bool withModes);
    bool withModes() const { return m_withModes; }

    // These accessors hand out every control, including the ones the chosen layout leaves hidden
    // and unplaced.
    QSlider* redSlider() const { return m_red.slider; }
    QSlider* greenSlider() const { return m_green.slider; }
    QSlider* blueSlider() const { return m_blue.slider; }
    QLabel* redValueLabel() const { return m_red.value; }
    QPushButton* defaultsButton() const { return m_dftBtn; }
    QPushButton* pushButton() const { return m_pushBtn; }
    QRadioButton* globalButton() const { return m_globalBtn; }
    QRadioButton* manualButton() const { return m_manualBtn; }
    QRadioButton* regionButton() const { return m_regionBtn; }

public slots:
    void enableBtns(bool on) override;
    void enableBtnPush(bool on) override;
    void enableBtnDft(bool on) override;
    void enableWBR(bool on) override;
    void enableWBG(bool on) override;
    void enableWBB(bool on) override;
    void enableWBMode(bool on) override;
    void setWBRValue(int value, int minimum, int maximum) override;
    void setWBGValue(int value, int minimum, int maximum) override;
    void setWBBValue(int value, int minimum, int maximum) override;
    // Reads the manual button in either layout. Without modes that button is hidden and starts
    // unchecked, so this stays false unless setWBMode(0) is called.
    bool isManual() const override;
    // Checking a button this way emits no wbMode and does not re-run the enable rules.
    void setWBMode(int mode) override;
    int getWBRSliderPos() const override;
    int getWBGSliderPos() const override;
    int getWBBSliderPos() const override;
    void setWBRLabel(int value) override;
    void setWBGLabel(int value) override;
    void setWBBLabel(int value) override;

protected:
    void initGroupBox() override;

private slots:
    void onValueChangedWBR(int value);
    void onValueChangedWBG(int value);
    void onValueChangedWBB(int value);
    void onRadioClickedWB();

private:
    // The gate shared by the three gain enables: the host's request, and with modes also the
    // manual check.
    void enableGain(QSlider* slider, bool on);

    QPushButton* m_dftBtn = nullptr;
    QPushButton* m_pushBtn = nullptr;
    // Makes the three mode buttons exclusive and supplies the ids that onRadioClickedWB maps to
    // the camera's mode numbers.
    QButtonGroup* m_modeGroup = nullptr;
    QRadioButton* m_globalBtn = nullptr;
    QRadioButton* m_manualBtn = nullptr;
    QRadioButton* m_regionBtn = nullptr;
    SliderRow m_red {};
    SliderRow m_green {};
    SliderRow m_blue {};
    // True: global and manual buttons above the red and blue gains. False: three gains and no mode
    // buttons.
    bool m_withModes;
};

#endif
