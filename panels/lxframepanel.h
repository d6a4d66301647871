// The frame-speed level, from low to high in four steps.
#ifndef KELVRIX_LXFRAMEPANEL_H
#define KELVRIX_LXFRAMEPANEL_H

#include "panels/lxpanel.h"

class QSlider;

class LxFramePanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxFramePanel(QWidget* parent = nullptr);

    // Value, minimum, maximum: a range only when minimum or maximum is not 0.
    void setFrameSpeedValue(int value, int minimum, int maximum);
    int getFrameSpeedSliderPos() const;

signals:
    void valueFrameSpeedChanged(int level);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QSlider* m_speedSlider = nullptr;
    QWidget* m_barParent;
};

#endif
