// White balance by colour temperature and tint with a one-push button.
#ifndef KELVRIX_LXTWBPANEL_H
#define KELVRIX_LXTWBPANEL_H

#include "panels/lxwbpanel.h"

class QPushButton;

// The temperature-and-tint variant of LxWBPanel; it does not override enableBtnDft or the
// automatic, gain and mode slots, so the base's empty defaults answer those calls.
class LxTWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    explicit LxTWBPanel(QWidget* parent = nullptr);

    QSlider* tempSlider() const { return m_temp.slider; }
    QSlider* tintSlider() const { return m_tint.slider; }
    QLabel* tempValueLabel() const { return m_temp.value; }
    QLabel* tintValueLabel() const { return m_tint.value; }
    QPushButton* defaultsButton() const { return m_dftBtn; }
    QPushButton* pushButton() const { return m_pushBtn; }

public slots:
    void enableTemp(bool on) override;
    void enableTint(bool on) override;
    void enableBtns(bool on) override;
    void enableBtnPush(bool on) override;
    void setTempValue(int value, int minimum, int maximum) override;
    void setTintValue(int value, int minimum, int maximum) override;
    int getTempSliderPos() const override;
    int getTintSliderPos() const override;
    void setTempLabel(int value) override;
    // The capital S matches the base's name; with any other spelling, override would make the
    // compiler reject the declaration, since no base slot would match.
    void SetTintLabel(int value) override;

protected:
    void initGroupBox() override;

private slots:
    void onValueChangedWBTemp(int value);
    void onValueChangedWBTint(int value);

private:
    QPushButton* m_dftBtn = nullptr;
    QPushButton* m_pushBtn = nullptr;
    // Empty braces leave the caption, slider and value pointers null until the row is created.
    SliderRow m_temp {};
    SliderRow m_tint {};
    QLabel* m_comment = nullptr;
};

#endif
