// Hue, saturation, brightness, contrast and gamma of the picture; its controls come with their own change.
#ifndef KELVRIX_LXCOLORPANEL_H
#define KELVRIX_LXCOLORPANEL_H

#include "panels/lxpanel.h"

class LxColorPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxColorPanel(QWidget* parent = nullptr);

    void enableHue(bool) {}
    void enableSat(bool) {}
    void enableBri(bool) {}
    void enableCont(bool) {}
    void enableGamma(bool) {}
    void setHueValue(unsigned int, unsigned int, unsigned int) {}
    void setSatValue(unsigned int, unsigned int, unsigned int) {}
    void setBriValue(unsigned int, unsigned int, unsigned int) {}
    void setContValue(unsigned int, unsigned int, unsigned int) {}
    void setGammaValue(unsigned int, unsigned int, unsigned int) {}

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
    QWidget* m_barParent;
};

#endif
