// The interface the control-panel host drives the white-balance panels
// through (temperature and tint, automatic, red/green/blue gains, modes and
// region). The base operations do nothing and isROi is false; each variant
// implements what its controls carry.
#ifndef KELVRIX_LXWBPANEL_H
#define KELVRIX_LXWBPANEL_H

#include "panels/lxpanel.h"

class LxWBPanel : public LxPanel {
    Q_OBJECT
signals:
    void sliderPressed();
    void sliderReleased();
    void stateAutoWBChanged(int state);
    void clickedWB(bool checked);
    void clickedWBDft(bool checked);
    void valueWBTempChanged(int value);
    void valueWBTintChanged(int value);
    void valueWBRChanged(int value);
    void valueWBGChanged(int value);
    void valueWBBChanged(int value);
    void wbPanelHideStatusChanged(int status);
    void wbMode(int mode);

public slots:
    void hideStatusChanged() override { emit wbPanelHideStatusChanged(2); }
    virtual void enableTemp(bool) {}
    virtual void enableTint(bool) {}
    virtual void enableAWB(bool) {}
    virtual void enableBtns(bool) {}
    virtual void enableBtnPush(bool) {}
    virtual void enableBtnDft(bool) {}
    virtual void enableWBR(bool) {}
    virtual void enableWBG(bool) {}
    virtual void enableWBB(bool) {}
    virtual void enableWBMode(bool) {}
    virtual void setAutoWB(int) {}
    virtual void setTempValue(int, int, int) {}
    virtual void setTintValue(int, int, int) {}
    virtual void setWBRValue(int, int, int) {}
    virtual void setWBGValue(int, int, int) {}
    virtual void setWBBValue(int, int, int) {}
    // The region mode is chosen.
    virtual bool isROi() const { return false; }

protected:
    explicit LxWBPanel(QWidget* barParent);
    void initNavBar() override;
    // An empty body until the variant's controls come.
    void initGroupBox() override;

    QWidget* m_barParent;
};

#endif
