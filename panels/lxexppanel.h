// The interface the control-panel host drives the exposure panels through
// (automatic exposure, target, exposure time, gain, low-light compensation).
// The controls both variants carry (automatic exposure, exposure time, gain,
// defaults) live here with their operations; each variant adds its own row
// and the operations of its own controls, the rest do nothing and return 0
// or false.
#ifndef KELVRIX_LXEXPPANEL_H
#define KELVRIX_LXEXPPANEL_H

#include "panels/lxpanel.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class UserMoves;

class LxExpPanel : public LxPanel {
    Q_OBJECT
public:
    // The exposure values that reach setExpTimeLabel are milliseconds.
    void setMsUnit(bool on) { m_msUnit = on; }
    bool isMsUnit() const { return m_msUnit; }
    // The camera accepts an exposure time typed as an exact value.
    void setExpTimeEditable(bool on) { m_expTimeEditable = on; }

    QCheckBox* autoExpBox() const { return m_autoExpBox; }
    QSlider* expTimeSlider() const { return m_expTimeSlider; }
    QPushButton* expTimeButton() const { return m_expTimeBtn; }
    QSlider* gainSlider() const { return m_gainSlider; }
    QLabel* gainLabel() const { return m_gainLabel; }
    QPushButton* defaultsButton() const { return m_defaultsBtn; }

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
    // The exposure-time slider only without automatic exposure; its value
    // button besides only when the camera takes an exact time.
    virtual void enableExpTime(bool on);
    virtual void enableGain(bool on);
    virtual void enableLLC(bool) {}
    virtual void enableAE(bool on);
    virtual void enableDefBtn(bool on);
    // Sets the check box (which tells the camera when it changes), then
    // enables the controls that belong to the new state.
    virtual void setAutoExp(bool on);
    virtual void setLLC(bool) {}
    virtual bool isAutoExp() const;
    virtual void setTargetValue(int, int, int) {}
    virtual void setGainValue(int value, int minimum, int maximum);
    virtual void setExpTimeValue(int position, int minimum, int maximum);
    virtual int getExpSliderPos() const;
    virtual int getGainSliderPos() const;
    virtual void setTargetLabel(int) {}
    // The time in microseconds.
    virtual void setExpTimeLabel(unsigned int micros);
    virtual void setGainLabel(int) {}

protected:
    explicit LxExpPanel(QWidget* barParent);
    void initNavBar() override;
    // Builds the body of the shared controls: automatic exposure in row 0,
    // exposure time in rows 4 and 5, gain in rows 6 and 7, the defaults
    // button below the grid. Returns the grid for the variant's own rows.
    QGridLayout* createBody();
    // Forwards a slider's press and release as sliderPressed and sliderReleased.
    void forwardPressAndRelease(QSlider* slider);

    QWidget* m_barParent;
    bool m_msUnit = false;
    bool m_expTimeEditable = false;
    QCheckBox* m_autoExpBox = nullptr;
    QSlider* m_expTimeSlider = nullptr;
    QPushButton* m_expTimeBtn = nullptr;
    QSlider* m_gainSlider = nullptr;
    QLabel* m_gainLabel = nullptr;
    QPushButton* m_defaultsBtn = nullptr;

private slots:
    void onExpTimeValueChanged(int position);

private:
    void onGainValueChanged(int value);

    UserMoves* m_expTimeMoves = nullptr;  // the slider's
};

#endif
