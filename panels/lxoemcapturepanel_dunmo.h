// The customer capture panel: besides the buttons and resolution boxes of
// every capture panel, a focus motor, a light-source level, a timed capture
// series and a watermark of date, time and camera temperature for the live
// view. The series itself is timed by the camera; the main window reads its
// parameters through the getters while it runs.
#ifndef KELVRIX_LXOEMCAPTUREPANEL_DUNMO_H
#define KELVRIX_LXOEMCAPTUREPANEL_DUNMO_H

#include "panels/lxcapturepanel.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;

class LxOemCapturePanel_DUNMO : public LxCapturePanel {
    Q_OBJECT
public:
    // The parent is the host; the watermark reads the open camera's
    // temperature through it.
    explicit LxOemCapturePanel_DUNMO(QWidget* parent = nullptr);
    // Stores the series and watermark choices.
    ~LxOemCapturePanel_DUNMO() override;

public slots:
    // Kind 15: the panel's own inputs and the watermark refresh.
    void enableUI(int kind, bool enable) override;
    // The focus slider runs upside down: its position mirrors the value.
    void setFocusValue(int value, int minimum, int maximum) override;
    void setLightSourceValue(int value, int minimum, int maximum) override;
    // A running series locks the inputs; the start button turns into stop.
    void setAutoCapStatus(const bool& running) override;
    // Seconds between captures.
    int getCapTime() const override;
    // The number of captures, 0 unless that end rule is chosen.
    int getCapNum() const override;
    // The series' total seconds, 0 unless that end rule is chosen.
    int getCapTotalTime() const override;
    // Seconds of light before and after each capture, 0 without compensation.
    int getLightCompTime() const override;

protected:
    void initGroupBox() override;

private slots:
    void onCoarseAddCkbClicked();
    void onCoarseReduceCkbClicked();
    void onFineAddCkbClicked();
    void onFineReduceCkbClicked();
    void onFocusSliderReleased();
    void onLightSliderMoved(int value);
    void onCapModeRadioClicked();
    void onCapCompCkbClicked();
    void onCapBtnClicked();
    void onInfoCkbClicked();
    void onInfoTimeout();

private:
    QGroupBox* initFocusGrpBox();
    QGroupBox* initLightGrpBox();
    QGroupBox* initCapGrpBox();
    QGroupBox* initInfoGrpBox();
    void loadCapParams();
    void saveCapParams() const;
    void enableInputs(bool on);
    void startInfoTimer(const bool& on);
    // The focus value of a slider position and back: the slider is mirrored.
    int switchFocusVal(const int& value) const;
    void stepFocus(int steps);
    void setCapMode(const int& mode);
    void showInfo();

    QPushButton* m_coarseAddBtn = nullptr;
    QPushButton* m_coarseReduceBtn = nullptr;
    QPushButton* m_fineAddBtn = nullptr;
    QPushButton* m_fineReduceBtn = nullptr;
    QSlider* m_focusSlider = nullptr;
    QLabel* m_lightValue = nullptr;
    QSlider* m_lightSlider = nullptr;
    QSpinBox* m_spanMinutes = nullptr;
    QSpinBox* m_spanSeconds = nullptr;
    QRadioButton* m_continuousBtn = nullptr;
    QRadioButton* m_numberBtn = nullptr;
    QSpinBox* m_numberBox = nullptr;
    QRadioButton* m_totalBtn = nullptr;
    QSpinBox* m_totalHours = nullptr;
    QSpinBox* m_totalMinutes = nullptr;
    QCheckBox* m_compBox = nullptr;
    QSpinBox* m_compSeconds = nullptr;
    QPushButton* m_startBtn = nullptr;
    QLabel* m_dateValue = nullptr;
    QLabel* m_timeValue = nullptr;
    QLabel* m_tempValue = nullptr;
    QCheckBox* m_dateBox = nullptr;
    QCheckBox* m_timeBox = nullptr;
    QCheckBox* m_tempBox = nullptr;
    QLabel* m_focusMax = nullptr;
    QLabel* m_focusMin = nullptr;
    QTimer* m_infoTimer = nullptr;
    int m_capMode = 0;
    // The start button's state; its text alone would not tell apart
    // language files that name start and stop alike.
    bool m_running = false;
};

#endif
