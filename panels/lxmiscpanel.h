// Sharpness and denoise. The panel holds no camera state: it shows what the
// host sets and reports every move of a slider, whether by the user or by a
// setter.
#ifndef KELVRIX_LXMISCPANEL_H
#define KELVRIX_LXMISCPANEL_H

#include "panels/lxpanel.h"

class QLabel;
class QPushButton;
class QSlider;

class LxMiscPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxMiscPanel(QWidget* parent = nullptr);

    // Value, minimum, maximum: a range only when minimum or maximum is not 0.
    void setSharpnessValue(int value, int minimum, int maximum);
    void setDenoiseValue(int value, int minimum, int maximum);
    void setSharpnessLabel(int value);
    void setDenoiseLabel(int value);
    void enableSharpness(bool on);
    void enableDenoise(bool on);
    int getSharpnessSliderPos() const;
    int getDenoiseSliderPos() const;

signals:
    void valueSharpnessChanged(int value);
    void valueDenoiseChanged(int value);
    void clickedMiscDefault();

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QLabel* m_sharpnessCaption = nullptr;
    QSlider* m_sharpnessSlider = nullptr;
    QLabel* m_sharpnessValue = nullptr;
    QLabel* m_denoiseCaption = nullptr;
    QSlider* m_denoiseSlider = nullptr;
    QLabel* m_denoiseValue = nullptr;
    QPushButton* m_defaultsButton = nullptr;
    QWidget* m_barParent;
};

#endif
