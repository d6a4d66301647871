// Sharpness and denoise; its controls come with their own change.
#ifndef KELVRIX_LXMISCPANEL_H
#define KELVRIX_LXMISCPANEL_H

#include "panels/lxpanel.h"

class LxMiscPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxMiscPanel(QWidget* parent = nullptr);

    void setSharpnessValue(int, int, int) {}
    void setDenoiseValue(int, int, int) {}

signals:
    void valueSharpnessChanged(int value);
    void valueDenoiseChanged(int value);
    void clickedMiscDefault();

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif
