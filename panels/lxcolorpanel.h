// Hue, saturation, brightness, contrast and gamma of the picture. The panel
// holds no camera state: it shows what the host sets and reports every move
// of a slider, whether by the user or by a setter.
#ifndef KELVRIX_LXCOLORPANEL_H
#define KELVRIX_LXCOLORPANEL_H

#include "panels/lxpanel.h"

class QLabel;
class QPushButton;
class QSlider;

class LxColorPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxColorPanel(QWidget* parent = nullptr);

    void enableHue(bool on);
    void enableSat(bool on);
    void enableBri(bool on);
    void enableCont(bool on);
    void enableGamma(bool on);
    void enableDefBtn(bool on);
    // Value, minimum, maximum: a range only when minimum or maximum is not 0.
    // Hue, brightness and contrast go below zero, hence signed values.
    void setHueValue(int value, int minimum, int maximum);
    void setSatValue(int value, int minimum, int maximum);
    void setBriValue(int value, int minimum, int maximum);
    void setContValue(int value, int minimum, int maximum);
    void setGammaValue(int value, int minimum, int maximum);
    void SetHueLabel(int value);
    void SetSatLabel(int value);
    void SetBriLabel(int value);
    void SetContLabel(int value);
    void SetGammaLabel(int value);
    int getHueSliderPos() const;
    int getSatSliderPos() const;
    int getBriSliderPos() const;
    int getContSliderPos() const;
    int getGammaSliderPos() const;
    QSlider* brightnessSlider() const { return m_briSlider; }

signals:
    void sliderPressed();
    void sliderReleased();
    void clickedColorDft(bool checked);
    void valueHueChanged(int value);
    void valueSatChanged(int value);
    void valueBriChanged(int value);
    void valueConChanged(int value);
    void valueGamChanged(int value);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QPushButton* m_defaultsButton = nullptr;
    QSlider* m_hueSlider = nullptr;
    QLabel* m_hueValue = nullptr;
    QSlider* m_satSlider = nullptr;
    QLabel* m_satValue = nullptr;
    QSlider* m_briSlider = nullptr;
    QLabel* m_briValue = nullptr;
    QSlider* m_contSlider = nullptr;
    QLabel* m_contValue = nullptr;
    QSlider* m_gammaSlider = nullptr;
    QLabel* m_gammaValue = nullptr;
    QWidget* m_barParent;
};

#endif
