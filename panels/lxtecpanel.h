// The cooler on or off, its target temperature and the fan speed. The panel
// shows the target in whole degrees; the host hands it tenths, as the camera
// keeps them.
#ifndef KELVRIX_LXTECPANEL_H
#define KELVRIX_LXTECPANEL_H

#include "panels/lxpanel.h"

class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

class LxTecPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxTecPanel(QWidget* parent = nullptr);

    // Value, minimum and maximum in tenths of a degree; the range changes
    // only when minimum or maximum is non-zero.
    void setTemp(int value, int minimum, int maximum);
    // Checks the on or the off button; a change sends the cooler state again.
    void setTecOn(bool on);
    // Disabling also locks the target; enabling leaves the target to the
    // cooler state.
    void enableTecOn(bool on);
    void setFanSpeedValue(unsigned int value, unsigned int minimum, unsigned int maximum);
    void enableFanSpeedSet(bool on);

    int getTempValue() const;
    int getFanSpeedSliderPos() const;

    QRadioButton* onButton() const { return m_onBtn; }
    QRadioButton* offButton() const { return m_offBtn; }
    QSpinBox* tempBox() const { return m_tempBox; }
    QPushButton* applyButton() const { return m_applyBtn; }
    QSlider* fanSlider() const { return m_fanSlider; }

signals:
    void fanSpeedLevelChanged(int level);
    void tecTempChanged(int degrees);
    void tecStatusChanged(bool on, int degrees);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private slots:
    void onTecStatusChanged();
    void onTecTempChanged();
    void onFanSpeedLevelChanged(int level);

private:
    QPushButton* m_applyBtn = nullptr;
    QRadioButton* m_onBtn = nullptr;
    QRadioButton* m_offBtn = nullptr;
    QSpinBox* m_tempBox = nullptr;
    QSlider* m_fanSlider = nullptr;
    QWidget* m_barParent;
};

#endif
