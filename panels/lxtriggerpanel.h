// The capture panel of cameras that can be triggered. Besides the buttons and
// resolution boxes of every capture panel it carries the gain and two modes:
// video mode with automatic exposure, its target and the exposure time, and
// trigger mode with the trigger source, the trigger exposure time in five
// unit boxes, single, loop and sequence triggers, the frames per sequence and
// the trigger options. It keeps two states: the mode, and whether a trigger
// started from one of its buttons runs.
#ifndef KELVRIX_LXTRIGGERPANEL_H
#define KELVRIX_LXTRIGGERPANEL_H

#include "panels/lxcapturepanel.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;
class UserMoves;

class LxTriggerPanel : public LxCapturePanel {
    Q_OBJECT
public:
    explicit LxTriggerPanel(QWidget* parent = nullptr);

    // Whether the source at that index of the current list is the software trigger.
    bool isSoftware(int index) const;
    // Enables the unit boxes from the largest unit the maximum reaches down
    // to microseconds; a maximum of 0 disables them all.
    void enableTriggerTimeSpinbox(long long maximum);
    bool isRunning() const { return m_running; }

    QCheckBox* autoExpBox() const { return m_autoExpBox; }
    QSlider* targetSlider() const { return m_targetSlider; }
    QLabel* targetLabel() const { return m_targetLabel; }
    QSlider* expTimeSlider() const { return m_expTimeSlider; }
    QPushButton* expTimeButton() const { return m_expTimeBtn; }
    QSlider* gainSlider() const { return m_gainSlider; }
    QLabel* gainLabel() const { return m_gainLabel; }
    QRadioButton* videoModeButton() const { return m_videoModeBtn; }
    QRadioButton* triggerModeButton() const { return m_triggerModeBtn; }
    QComboBox* sourceBox() const { return m_sourceBox; }
    // The unit boxes, hours (0) to microseconds (4).
    QSpinBox* unitBox(int unit) const { return m_unitBoxes[unit]; }
    QPushButton* singleButton() const { return m_singleBtn; }
    QPushButton* loopButton() const { return m_loopBtn; }
    QPushButton* sequenceButton() const { return m_seqBtn; }
    QPushButton* optionButton() const { return m_optionBtn; }
    QSpinBox* numberBox() const { return m_numberBox; }
    QGroupBox* videoModeGroup() const { return m_videoGroup; }
    QGroupBox* triggerModeGroup() const { return m_triggerGroup; }

public slots:
    void hideStatusChanged() override;
    // Kinds beyond the base: 4 mode buttons and mode groups, 6 target slider,
    // 7 exposure-time slider and value button, 8 gain slider, 11 single,
    // 12 loop, 13 sequence button.
    void enableUI(int kind, bool enable) override;
    void setAutoExp(bool on) override;
    bool isAutoExp() const override;
    bool isTriggerMode() const override;
    void setExpTgtValue(int value, int minimum, int maximum) override;
    void setExpGainValue(int value, int minimum, int maximum) override;
    void setExpTimeValue(int position, int minimum, int maximum) override;
    void setExpTgtLabel(int value) override;
    void setExpTimeLabel(unsigned int micros) override;
    void setExpGainLabel(int value) override;
    // The host disables the trigger controls while a trigger runs and
    // enables them again when it stops.
    void enableTriggerPanel(bool on, const CameraParam& param) override;
    void setVideoModeOn(bool video) override;
    // The trigger ended: the buttons show their names again and a stop goes out.
    void triggerDone() override;
    void setTriggerTimeValue(long long micros, long maximum) override;
    void showTriggerTime(long long micros) override;
    // Fills the source list for the capability flags without telling the camera.
    void initTriggerSource(unsigned int flags, unsigned int ioLines) override;
    void setTriggerSourceValue(int index, bool enable) override;
    void setTriggerNumberValue(int number, bool enable) override;
    int getExpTimeSliderPos() const override;
    int getExpGainSliderPos() const override;
    // The five unit boxes as one count of microseconds.
    long long getTriggerTimeValue() const override;

    void onExpGainValueChanged(int value);
    void onVideoModeClicked(bool checked);
    void onExpTgtValueChanged(int value);
    void onExpTimeValueChanged(int position);
    void onTriggerModeClicked(bool checked);
    void onBtnSingleClicked();
    void onBtnSeqClicked();
    void onBtnLoopClicked();
    void onTriggerSourceChanged(int index);
    void onTriggerTimeChanged(int);

protected:
    void initGroupBox() override;

private:
    QGroupBox* createVideoModeGroup();
    QGroupBox* createTriggerModeGroup();
    // Starts or stops the trigger of one button; the three share one state.
    void toggleTrigger(QPushButton* button, const char* nameId, eTriggerType type);
    void fillSources(unsigned int flags, bool ioLines);

    bool m_running = false;
    bool m_ioLines = false;
    QCheckBox* m_autoExpBox = nullptr;
    QSlider* m_targetSlider = nullptr;
    QLabel* m_targetLabel = nullptr;
    QSlider* m_expTimeSlider = nullptr;
    UserMoves* m_expTimeMoves = nullptr;  // the slider's
    QPushButton* m_expTimeBtn = nullptr;
    QSlider* m_gainSlider = nullptr;
    QLabel* m_gainLabel = nullptr;
    QRadioButton* m_videoModeBtn = nullptr;
    QRadioButton* m_triggerModeBtn = nullptr;
    QComboBox* m_sourceBox = nullptr;
    QSpinBox* m_unitBoxes[5] = {};
    QPushButton* m_singleBtn = nullptr;
    QPushButton* m_loopBtn = nullptr;
    QPushButton* m_seqBtn = nullptr;
    QPushButton* m_optionBtn = nullptr;
    QSpinBox* m_numberBox = nullptr;
    QGroupBox* m_videoGroup = nullptr;
    QGroupBox* m_triggerGroup = nullptr;
    long long m_maxTriggerTime = 0;
};

#endif
