// The interface the control-panel host drives the exposure panels through
// (automatic exposure, target, exposure time, gain, low-light compensation).
// The base operations do nothing and the getters return 0 or false; each
// variant implements what its controls carry.
#ifndef KELVRIX_LXEXPPANEL_H
#define KELVRIX_LXEXPPANEL_H

#include "panels/lxpanel.h"

class LxExpPanel : public LxPanel {
    Q_OBJECT
public:
    // The exposure values that reach setExpTimeLabel are milliseconds.
    void setMsUnit(bool on) { m_msUnit = on; }
    bool isMsUnit() const { return m_msUnit; }
    // The camera accepts an exposure time typed as an exact value.
    void setExpTimeEditable(bool on) { m_expTimeEditable = on; }

signals:
    void sliderPressed();
    void sliderReleased();
    void expTimeSliderReleased();
    void stateAEChanged(int state);
    void stateLLCChanged(int state);
    void clickedExpDft(bool checked);
    void valueAETgtChanged(int value);
    void valueExpTimeChanged(int position);
    void valueExpGainChanged(int value);
    void expPanelHideStatusChanged(int status);
    void valueExpTimeEdit();

public slots:
    void hideStatusChanged() override { emit expPanelHideStatusChanged(1); }
    virtual void enableTarget(bool) {}
    virtual void enableExpTime(bool) {}
    virtual void enableGain(bool) {}
    virtual void enableLLC(bool) {}
    virtual void enableAE(bool) {}
    virtual void enableDefBtn(bool) {}
    virtual void setAutoExp(bool) {}
    virtual void setLLC(bool) {}
    virtual bool isAutoExp() const { return false; }
    virtual void setTargetValue(int, int, int) {}
    virtual void setGainValue(int, int, int) {}
    virtual void setExpTimeValue(int, int, int) {}
    virtual int getExpSliderPos() const { return 0; }
    virtual int getGainSliderPos() const { return 0; }
    virtual void setTargetLabel(int) {}
    virtual void setExpTimeLabel(unsigned int) {}
    virtual void setGainLabel(int) {}

protected:
    explicit LxExpPanel(QWidget* barParent);
    void initNavBar() override;
    // An empty body until the variant's controls come.
    void initGroupBox() override;

    QWidget* m_barParent;
    bool m_msUnit = false;
    bool m_expTimeEditable = false;
};

#endif
