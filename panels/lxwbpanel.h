// The interface the control-panel host drives the white-balance panels
// through (temperature and tint, automatic, red/green/blue gains, modes and
// region). The base operations do nothing; each variant implements what its
// controls carry.
#ifndef KELVRIX_LXWBPANEL_H
#define KELVRIX_LXWBPANEL_H

#include "panels/lxpanel.h"

class QGridLayout;
class QLabel;
class QSlider;

class LxWBPanel : public LxPanel {
    Q_OBJECT
signals:
    void sliderPressed();
    void sliderReleased();
    void wbPanelHideStatusChanged(int status);
    // Automatic panel: 0 off, 1 on; region panel: 0 manual, 1 global, 2 region.
    void stateAutoWBChanged(int state);
    void clickedWB(bool checked);
    void clickedWBDft(bool checked);
    void valueWBTempChanged(int value);
    void valueWBTintChanged(int value);
    void valueWBRChanged(int value);
    void valueWBGChanged(int value);
    void valueWBBChanged(int value);
    // 0 manual, 1 global automatic, 2 region.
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
    // Value, minimum, maximum: the range changes only when one of the two is
    // non-zero (the host sends 0, 0 for a new value alone).
    virtual void setTempValue(int, int, int) {}
    virtual void setTintValue(int, int, int) {}
    virtual void setWBRValue(int, int, int) {}
    virtual void setWBGValue(int, int, int) {}
    virtual void setWBBValue(int, int, int) {}
    virtual bool isAutoWB() const { return false; }
    virtual bool isManual() const { return true; }
    // The region mode is chosen; only the region panel can say no.
    virtual bool isROi() const { return true; }
    virtual void setWBMode(int) {}
    virtual int getTempSliderPos() const { return 0; }
    virtual int getTintSliderPos() const { return 0; }
    virtual int getWBRSliderPos() const { return 0; }
    virtual int getWBGSliderPos() const { return 0; }
    virtual int getWBBSliderPos() const { return 0; }
    virtual void setTempLabel(int) {}
    virtual void SetTintLabel(int) {}
    virtual void setWBRLabel(int) {}
    virtual void setWBGLabel(int) {}
    virtual void setWBBLabel(int) {}

protected:
    // One setting's controls: its caption, its slider and the label showing
    // the slider's value.
    struct SliderRow {
        QLabel* caption;
        QSlider* slider;
        QLabel* value;
    };

    // The bodies lay their rows out on a grid of this many columns.
    static constexpr int kGridColumns = 8;

    explicit LxWBPanel(QWidget* barParent);
    void initNavBar() override;

    // A row whose slider reports presses and releases through the panel.
    SliderRow createSliderRow(const char* captionId, int minimum, int maximum, int position);
    // Caption and value on grid row `row`, the slider across the row below.
    static void addSliderRow(QGridLayout* grid, int row, const SliderRow& controls);
    static void setValueLabel(QLabel* label, int value);

    QWidget* m_barParent;
};

#endif
