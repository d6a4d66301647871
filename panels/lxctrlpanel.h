// The content of the camera dock: the option panels of the open camera in a
// scrolling column, the camera lists, and the one open camera. It reports
// what the main window shows (status texts, errors, warnings) by signals.
#ifndef KELVRIX_LXCTRLPANEL_H
#define KELVRIX_LXCTRLPANEL_H

#include "app/records.h"
#include "camera/sdk/vexacam.h"
#include "views/lxview.h"

#include <QString>
#include <QVector>
#include <QWidget>

class LxCamera;
class LxPanel;
class QVBoxLayout;

class LxCtrlPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxCtrlPanel(QWidget* parent = nullptr);

    // Enables or disables the panels' controls.
    void enablePanels(bool on);
    // Puts every panel back into the column and shows the visible ones.
    void reLayoutPanels();
    // Appends the open camera's allowed trigger-time range as text.
    void getTriggerTimeString(QString& minimum, QString& maximum);
    void setIOControlParams(const IOParam& param);
    void resetTriggerCounter();
    // An event of the network library, on the GUI thread.
    void notifyEvent(unsigned event, unsigned param);
    // A tab page closed: the live page takes the camera with it.
    void closeView(eViewType type);

    // The panels shown for the open camera, in layout order.
    QVector<LxPanel*> m_visiblePanels;
    // Every panel, in layout order.
    QVector<LxPanel*> m_allPanels;
    QVBoxLayout* m_panelLayout = nullptr;
    // The open camera, owned; null while none is open.
    LxCamera* m_camera = nullptr;
    // The record of the USB device being opened.
    VexacamDeviceV2 m_curUsbDevice{};

signals:
    void notifyFpsInfo(const QString& text);
    void notifyTempInfo(const QString& text);
    void notifyRecordInfo(const QString& text);
    void notifyProfileInfo();
    // Emitted on the USB library's thread; reaches onEventHotPlug queued.
    void eventHotPlug(const QString& text);
    void errorOccured(eErrors error);
    void warnOccured(eWarnings warning);
    void openTriggerOptionDlg();
    void autoCaptureFinished();

public slots:
    void onQuickSaveImage();
    void onProcess(eAdvMode mode);
    void onEventHotPlug(const QString& text);

private:
    void initPanel();
};

#endif
