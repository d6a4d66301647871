// The content of the camera dock: the option panels in a scrolling column
// (those that only some kinds of camera show are made at the first open); the
// camera lists (USB, network, UVC) with hot-plug; the one open camera and its
// wiring to the panels; the status texts refreshed every second. Pages, tabs
// and the status bar are reached through the panel host given at construction;
// errors and warnings leave by signals.
//
// Threads: everything runs on the GUI thread except histogramCallback, which
// the USB library calls on its own thread; it reads only an atomic flag and
// posts a copy of the bins to the GUI thread.
#ifndef KELVRIX_LXCTRLPANEL_H
#define KELVRIX_LXCTRLPANEL_H

#include "base/records.h"
#include "camera/lxcamera.h"
#include "camera/sdk/vexacam.h"
#include "camera/sdk/vexanam.h"
#include "camera/uvc/lxkamlocamera.h"
#include "panels/lxcameralistpanel.h"
#include "panels/panelhost.h"
#include "views/lxview.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>

class LxAWBPanel;
class LxBitdepthPanel;
class LxCamListPanel;
class LxCapturePanel;
class LxChromaPanel;
class LxColorPanel;
class LxDfcPanel;
class LxExpPanel;
class LxFlipPanel;
class LxFramePanel;
class LxGainPanel;
class LxHistPanel;
class LxLLExpPanel;
class LxMiscPanel;
class LxNCapturePanel;
class LxNExpPanel;
class LxOemCapturePanel_DUNMO;
class LxPanel;
class LxPowerPanel;
class LxRGBWBPanel;
class LxROIWBPanel;
class LxSamplePanel;
class LxTecPanel;
class LxTriggerPanel;
class LxTWBPanel;
class LxWBPanel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

class LxCtrlPanel : public QWidget {
    Q_OBJECT
public:
    // The host stays owned by the caller and must outlive the panel.
    // Calls no camera library: the list stays empty until listCameras.
    explicit LxCtrlPanel(LxPanelHost& host, QWidget* parent = nullptr);
    ~LxCtrlPanel() override;

    // The first listing, once the camera libraries are loaded: the USB and
    // UVC cameras (the network ones come with the library's list event).
    void listCameras();

    // Enables or disables the panels' controls.
    void enablePanels(bool on);
    // Puts every panel back into the column and shows the visible ones.
    void reLayoutPanels();
    // Appends the open camera's allowed trigger-time range as text.
    void getTriggerTimeString(QString& minimum, QString& maximum);
    void setIOControlParams(const IOParam& param);
    void resetTriggerCounter();
    // Starts or stops a time-lapse run on the open camera; a stopped run
    // tells how many of its pictures could not be saved.
    void startTimeLapse(bool start);
    // A tab page closed: the live page takes the camera with it.
    void closeView(eViewType type);

    void openCamera();
    // Closes and releases the open camera (also without one, after failures)
    // and disables the panels; the camera object is deleted once control has
    // left its slots and its jobs are done (its recordings' files complete,
    // its device closed).
    void closeDevice();
    // A camera, open or closed, still has jobs under way.
    bool camerasAtWork() const;
    void savePanelsStatus();
    void loadPanelsStatus();

    // A choice the camera refused: its panel shows the camera's own value
    // again and the status bar tells why, until the camera takes a choice
    // or closes.
    void showRefusedChoice(int entry);
    // An exposure time in microseconds snapped to the light frequency's step
    // (unchanged for UVC cameras), one step inward when it leaves the range.
    int64_t formatExpTime(int64_t us) const;
    // After the camera changed its preview resolution (event 26).
    void curPreviewResChanged();

    // The library's histogram callback; context is the host.
    static void histogramCallback(const float* a, const float* b, const float* c, const float* d, void* context);

    LxCamListPanel* camListPanel() const { return m_camListPanel; }
    LxCapturePanel* capturePanel() const { return m_capturePanel; }
    LxExpPanel* expPanel() const { return m_expPanel; }
    LxWBPanel* wbPanel() const { return m_wbPanel; }
    LxChromaPanel* chromaPanel() const { return m_chromaPanel; }
    LxHistPanel* histPanel() const { return m_histPanel; }
    LxFramePanel* framePanel() const { return m_framePanel; }
    LxPowerPanel* powerPanel() const { return m_powerPanel; }
    bool triggerCapable() const { return m_triggerCapable; }

    // The panels shown for the open camera, in layout order.
    QVector<LxPanel*> m_visiblePanels;
    // Every panel made so far, in layout order.
    QVector<LxPanel*> m_allPanels;
    QVBoxLayout* m_panelLayout = nullptr;
    // The open camera, owned; null while none is open.
    LxCamera* m_camera = nullptr;
    // The record of the USB device being opened.
    VexacamDeviceV2 m_curUsbDevice {};
    // The first network device found, and the one being opened.
    VexanamDevice m_curNetDevice {};

signals:
    void notifyFpsInfo(const QString& text);
    void notifyTempInfo(const QString& text);
    void notifyRecordInfo(const QString& text);
    void notifyProfileInfo();
    // Emitted on the USB library's thread; reaches onEventHotPlug queued.
    void eventHotPlug(const QString& text);
    void eventTrigger(eTriggerType type);
    void errorOccured(eErrors error);
    void warnOccured(eWarnings warning);
    void openTriggerOptionDlg();
    void autoCaptureFinished();

public slots:
    void onQuickSaveImage();
    void handleEvent(eEvent event, int value);
    void onProcess(eAdvMode mode);
    // A composition runs on the open camera.
    bool isProcessing() const;
    void onCamClicked(LXCamList entry);
    void onShowVideoInfo();
    void onAutoExpStateChanged(int state);
    void onExpTimeStepChanged(float step);
    void onSliderExpTimeChanged(int position);
    void onSliderExpTimeReleased();
    void onValueExpTimeEdit();
    void onExpDftClicked(bool checked);
    void onLevelChanged(unsigned short* low, unsigned short* high);
    void onEventEnum();
    void onEventHotPlug(const QString& text);
    void onHistPanelHideStatusChanged(int type);
    void onAuxRectChanged();
    void onDfcCaptureCallback(int step, int total);
    void onDfcCaptureClicked();
    void onStartedRecVideo(int failed);
    void onStopedRecVideo(int failed, QString info);
    void onDfcEnabled(bool on);
    void onImageCaptured(QImage image);
    void onImageAutoCaptured(QImage image);
    void onTrigger(eTriggerType type);
    void onCaptureModeChanged(bool video);
    void onHFlipClicked(bool on);
    void onVFlipClicked(bool on);
    void onStartCapture(bool start);
    void onShowWatermark(const QString& text);
    // A frame of a triggered series, for the host.
    void onMultiTrigger(QImage image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initSubPanels();
    // m_allPanels from the panels made so far, in layout order.
    void orderPanels();
    // The panels that only some kinds of camera show (trigger capture,
    // low-light exposure, the other white-balance and colour panels), made at
    // the first camera opened and put into the column hidden.
    void makeCameraPanels();
    void initPanel();
    // The column's minimum width: that of its widest panel.
    void fitColumnWidth();
    void enumCamList(bool startup);
    void enumUCamList();
    void enumSCamList();
    void enumNCamList();
    void reConfigPanels();
    void connectSignals();
    void disConnectSignals();
    // Makes or removes every row of the wiring table for the open camera.
    void rewire(bool connectRows);
    void reSetParamRange();
    // The histogram callback on or off for the open camera.
    void installHistogram(bool on);
    void showHistogram(const std::array<float, 4 * 256>& bins);
    // Snaps the time, sets it on the camera and moves both exposure sliders
    // to the time the camera has then.
    void applyExpTime(int64_t us);
    // Both exposure labels show the time (microseconds, or the camera's unit).
    void showExpTimeLabel(int64_t t);
    // The status bar's refusal text goes, unless another text replaced it.
    void clearRefusal();
    // A trigger time out of the camera's range: the time boxes go back to
    // the time the camera uses, without sending it, and the user is told.
    void refuseTriggerTime();
    // The camera asked the user to wait: a dialog counts the seconds down.
    void waitSeconds(int seconds);
    // The end of a time-lapse run: its buttons go back to idle and the host
    // hears of it; then the report of the run.
    void finishTimeLapse();
    void reportTimeLapse();
    // "n of m time-lapse pictures could not be saved" for the run so far.
    QString lapseFailureText() const;
    // Says how a recording ended: what its file holds, or why it failed.
    void tellRecordingEnd(int failed, const QString& info);
    // Deleting a closed camera waits for its files to be complete and for
    // the outermost event loop.
    void retireCamera(LxCamera* camera);
    void releaseRetired();
    // The closed network camera whose stop still holds that device; null
    // for none.
    LxCamera* netDeviceHolder(const VexanamDevice& device) const;
    // The closed USB camera whose close still holds that device; null for none.
    LxCamera* usbDeviceHolder(const VexacamDeviceV2& device) const;
    // Opens the camera make() gives now when holder is null, else once
    // holder's jobs are done, unless a camera is open by then.
    void openWhenFree(LxCamera* holder, std::function<LxCamera*()> make);

    LxPanelHost& m_host;
    LxCamListPanel* m_camListPanel = nullptr;
    LxCapturePanel* m_capturePanel = nullptr;
    LxNCapturePanel* m_nCapturePanel = nullptr;
    LxTriggerPanel* m_triggerPanel = nullptr;
    LxOemCapturePanel_DUNMO* m_customerPanel = nullptr;
    LxExpPanel* m_expPanel = nullptr;
    LxNExpPanel* m_nExpPanel = nullptr;
    LxLLExpPanel* m_llExpPanel = nullptr;
    LxWBPanel* m_wbPanel = nullptr;
    LxAWBPanel* m_awbPanel = nullptr;
    LxTWBPanel* m_twbPanel = nullptr;
    LxRGBWBPanel* m_rgbWBPanel = nullptr;
    LxRGBWBPanel* m_rgbWBModePanel = nullptr;
    LxROIWBPanel* m_roiWBPanel = nullptr;
    LxColorPanel* m_colorPanel = nullptr;
    LxPowerPanel* m_powerPanel = nullptr;
    LxFramePanel* m_framePanel = nullptr;
    LxChromaPanel* m_chromaPanel = nullptr;
    LxChromaPanel* m_chromaPanelPlain = nullptr;
    LxChromaPanel* m_chromaPanelNeg = nullptr;
    LxFlipPanel* m_flipPanel = nullptr;
    LxSamplePanel* m_samplePanel = nullptr;
    LxBitdepthPanel* m_bitdepthPanel = nullptr;
    LxHistPanel* m_histPanel = nullptr;
    LxDfcPanel* m_dfcPanel = nullptr;
    LxMiscPanel* m_miscPanel = nullptr;
    LxTecPanel* m_tecPanel = nullptr;
    LxGainPanel* m_gainPanel = nullptr;
    QTimer* m_infoTimer = nullptr;
    VexacamDeviceV2 m_usbDevices[VEXACAM_MAX] {};
    VexanamDevice m_netDevices[VEXANAM_MAX] {};
    // The UVC devices of the last enumeration, and the one being opened.
    QVector<tagLXKAMLODev> m_uvcDevices;
    tagLXKAMLODev m_curUvcDevice;
    bool m_triggerCapable = false;
    // A trigger command went out and has not ended: its end tells the counts once.
    bool m_triggerRunning = false;
    int m_lapseTaken = 0;   // pictures of the time-lapse run so far
    int m_lapseFailed = 0;  // ... that could not be saved
    int64_t m_expTimeStep = 1;
    // The exposure time the panels' labels show.
    int64_t m_lastExpTime = 0;
    // The refusal the status bar was given last; empty once it went.
    QString m_refusalText;
    // The live page of the open camera, whose region signal reaches it.
    QPointer<LxView> m_videoPage;
    // Set and cleared on the GUI thread; the only state the library thread reads.
    std::atomic<bool> m_histWanted {false};
    // Closed cameras waiting for their files to be complete and for the
    // outermost event loop, and those already handed to it; whatever is left
    // goes with the host.
    QList<LxCamera*> m_retiring;
    QList<QPointer<LxCamera>> m_released;
    // A network camera clicked while its device is held opens once it is let go.
    QMetaObject::Connection m_openWhenFree;
    QScrollArea* m_scroll = nullptr;  // the column of panels
    bool m_fitPending = false;
    QTimer* m_retireTimer = nullptr;
};

#endif
