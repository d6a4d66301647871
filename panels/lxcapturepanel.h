// The interface the control-panel host drives every capture panel through:
// snapshot and record buttons and the preview and still resolution boxes,
// plus the exposure, trigger, focus, light and timed-capture operations that
// only some variants carry (the base versions do nothing and return 0).
#ifndef KELVRIX_LXCAPTUREPANEL_H
#define KELVRIX_LXCAPTUREPANEL_H

#include "base/records.h"
#include "camera/lxcamera.h"
#include "panels/lxpanel.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class LxCapturePanel : public LxPanel {
    Q_OBJECT
public:
    void appendPreviewRes(const QString& text);
    void appendSnapRes(const QString& text);
    void setPreviewBoxIndex(int index);
    void setSnapBoxIndex(int index);
    // The camera accepts an exposure time typed as an exact value.
    void setExpTimeEditable(bool on) { m_expTimeEditable = on; }

    QComboBox* previewBox() const { return m_previewBox; }
    QComboBox* snapBox() const { return m_snapBox; }
    QPushButton* snapButton() const { return m_snapBtn; }
    QPushButton* recordButton() const { return m_recordBtn; }

signals:
    void expPanelHideStatusChanged(int status);
    void curPrevResIndexChanged(int index);
    void curSnapResIndexChanged(int index);
    void clickedBtnCapture(bool checked);
    void clickedBtnRecord(bool checked);
    void sliderPressed();
    void sliderReleased();
    void expTimeSliderReleased();
    void aexpStateChanged(int state);
    void expTgtValueChanged(int value);
    void expTimeValueChanged(int position);
    void expGainValueChanged(int value);
    void captureModeChanged(bool video);
    void trigger(eTriggerType type);
    void triggerTimeChange(unsigned long long micros);
    void triggerSourceChange(int index);
    void triggerNumberChange(int number);
    void btnOptionClicked();
    void valueExpTimeEdit();
    void focusValueChanged(int value);
    void lightValueChanged(int value);
    void startCapture(bool start);
    void showWatermark(const QString& text);

public slots:
    // The record button's look: stop while recording, record otherwise.
    void setRecordState(bool recording);
    // Kinds: 0 snapshot button, 1 record button, 2 still box, 3 preview box.
    virtual void enableUI(int kind, bool enable);
    virtual void clearComBox();
    virtual void setAutoExp(bool) {}
    virtual bool isAutoExp() const { return false; }
    virtual bool isTriggerMode() const { return false; }
    virtual void setExpTgtValue(int, int, int) {}
    virtual void setExpGainValue(int, int, int) {}
    virtual void setExpTimeValue(int, int, int) {}
    virtual void setExpTgtLabel(int) {}
    virtual void setExpTimeLabel(unsigned int) {}
    virtual void setExpGainLabel(int) {}
    virtual void enableTriggerPanel(bool, const CameraParam&) {}
    virtual void setVideoModeOn(bool) {}
    virtual void triggerDone() {}
    virtual void setTriggerTimeValue(long long, long) {}
    // The camera's own trigger time, shown without being sent back to it.
    virtual void showTriggerTime(long long) {}
    virtual void initTriggerSource(unsigned int, unsigned int) {}
    virtual void setTriggerSourceValue(int, bool) {}
    virtual void setTriggerNumberValue(int, bool) {}
    virtual int getExpTimeSliderPos() const { return 0; }
    virtual int getExpGainSliderPos() const { return 0; }
    virtual long long getTriggerTimeValue() const { return 0; }
    virtual void setFocusValue(int, int, int) {}
    virtual void setLightSourceValue(int, int, int) {}
    virtual void setAutoCapStatus(const bool&) {}
    virtual int getCapTime() const { return 0; }
    virtual int getCapNum() const { return 0; }
    virtual int getCapTotalTime() const { return 0; }
    virtual int getLightCompTime() const { return 0; }

protected:
    explicit LxCapturePanel(QWidget* barParent);
    void initNavBar() override;
    // A body of the button row and the two resolution boxes.
    void initGroupBox() override;
    // The button row above the two resolution boxes (boxes over 5 columns).
    QVBoxLayout* createCaptureRows();
    // The snapshot and record buttons side by side.
    QHBoxLayout* createButtonRow();
    // The captions and the preview (row 0) and still (row 1) boxes, each box
    // spanning that many columns from column 1.
    QGridLayout* createResolutionGrid(int boxSpan);

    QWidget* m_barParent;
    QComboBox* m_previewBox = nullptr;
    QComboBox* m_snapBox = nullptr;
    QPushButton* m_snapBtn = nullptr;
    QPushButton* m_recordBtn = nullptr;
    bool m_expTimeEditable = false;
};

#endif
