// The exposure panel with low-light compensation, automatic exposure,
// exposure time and gain; the gain is shown as the camera gives it.
#ifndef KELVRIX_LXLLEXPPANEL_H
#define KELVRIX_LXLLEXPPANEL_H

#include "panels/lxexppanel.h"

class LxLLExpPanel : public LxExpPanel {
    Q_OBJECT
public:
    explicit LxLLExpPanel(QWidget* parent = nullptr);

    QCheckBox* lowLightBox() const { return m_lowLightBox; }

public slots:
    void enableLLC(bool on) override;
    // Sets the check box, which tells the camera when it changes.
    void setLLC(bool on) override;
    void setGainLabel(int value) override;

protected:
    void initGroupBox() override;

private:
    QCheckBox* m_lowLightBox = nullptr;
};

#endif
