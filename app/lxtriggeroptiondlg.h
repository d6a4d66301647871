// The trigger options: what happens to each triggered frame (show, new tab,
// save under the save rules) and how the camera's trigger input and output
// lines work. The owner loads the values before each run and reads them back
// after OK; the combos keep their last choices between runs.
#ifndef KELVRIX_LXTRIGGEROPTIONDLG_H
#define KELVRIX_LXTRIGGEROPTIONDLG_H

#include "base/records.h"

#include <QDialog>

class LxSavePanel;
class QComboBox;
class QLabel;
class QSpinBox;
class QRadioButton;
class QTabWidget;
class QWidget;

class LxTriggerOptionDlg : public QDialog {
    Q_OBJECT
public:
    explicit LxTriggerOptionDlg(QWidget* parent = nullptr);

    void setParams(SSParam param);
    // Checks the mode's button; the save rules are editable only for saving.
    void setTriggerShowMode(eTriggerShowMode mode);
    // Shows the I/O page only for cameras with trigger lines.
    void setIOSupp(bool supported);
    // Sets the spin boxes from the settings; the combos stay as last used.
    void setIOParam(const IOParam& param);

    // Enabling rules of the I/O page.
    void setLineSelect(int line);
    void setGpioMode(int mode);
    void setOutputMode(int mode);

    eTriggerShowMode triggerShowMode() const { return static_cast<eTriggerShowMode>(m_showMode); }
    IOParam ioParam() const { return m_ioParam; }
    LxSavePanel* savePanel() const { return m_savePanel; }

signals:
    void counterReset();

private slots:
    void onTriggerModeClicked(int index);
    void onLsComboIndexChanged(int index);
    void onGmComboIndexChanged(int index);
    void onOmComboIndexChanged(int index);
    void onAccept();

private:
    QWidget* createSequencePage();
    QWidget* createIOPage();

    bool m_ioSupported = true;
    int m_showMode = TRIGGER_SHOW_LIVE;
    IOParam m_ioParam;
    LxSavePanel* m_savePanel = nullptr;

    QTabWidget* m_tabs = nullptr;
    QWidget* m_ioPage = nullptr;
    QRadioButton* m_modeBtns[3] = {};
    QComboBox* m_lineCombo = nullptr;
    QComboBox* m_gpioModeCombo = nullptr;
    QComboBox* m_inverterCombo = nullptr;
    QComboBox* m_activationCombo = nullptr;
    QComboBox* m_outputModeCombo = nullptr;
    QComboBox* m_strobeModeCombo = nullptr;
    QComboBox* m_counterSourceCombo = nullptr;
    QComboBox* m_pulseSourceCombo = nullptr;
    QSpinBox* m_debouncerSpin = nullptr;
    QSpinBox* m_triggerDelaySpin = nullptr;
    QSpinBox* m_strobeDelaySpin = nullptr;
    QSpinBox* m_strobeDurationSpin = nullptr;
    QSpinBox* m_userValueSpin = nullptr;
    QSpinBox* m_counterSpin = nullptr;
    QLabel* m_formatLabel = nullptr;
};

#endif
