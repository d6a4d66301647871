// The program's one top-level window: the tab area with one view per tab,
// the camera dock on the left, the result dock below, the main, measurement
// and processing tool bars and the status items. Cameras, panels and pages
// reach it only through the capture host it installs; g_mw names it for the
// start-up and the tests.
#ifndef KELVRIX_MAINWINDOW_H
#define KELVRIX_MAINWINDOW_H

#include "app/mainsettings.h"
#include "base/saverules.h"
#include "measure/managertypes.h"
#include "measuretools/lxaction.h"
#include "picture/fitskeys.h"
#include "views/lxauxrect.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class LxAdvBar;
class LxAutoCaptureDlg;
class LxCalibrationDlg;
class LxCtrlPanel;
class LxDockBar;
class LxEdfView;
class LxImageView;
class LxMeasureBar;
class LxMeasureInfo;
class LxMeasureManager;
class LxSetDlg;
class LxStatusBarItem;
class LxStitchView;
class LxTabWidget;
class LxTriggerOptionDlg;
class LxVideoView;
class LxView;
class LxNetEvents;
class MainCaptureHost;
class MainShapeContext;
class PictureOpener;
struct DecodedPicture;
class QComboBox;
class QDockWidget;
class QFileInfo;
class QTabWidget;
class QToolButton;

class MainWindow : public QMainWindow, public MainSettings {
    Q_OBJECT
public:
    // Builds the window without calling the camera libraries: they may still
    // be loading.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Once the camera libraries are loaded: registers the USB hot-plug
    // callback, starts the network library and lists the cameras. Called
    // once, before the window is shown.
    void attachCameraLibraries();

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

    // The next file name for a video or a picture under the save rules of the
    // options dialog; empty, after a warning, when the folder cannot be made.
    QString getSaveFileName(bool video);

    // New pages, children of the tab widget but not yet tabs.
    LxVideoView* createVideoView();
    LxImageView* createImageView(bool unsaved);
    LxEdfView* createEdfView(ePOS corner);
    LxStitchView* createStitchView();
    // Adds the page as the last tab; an existing title only selects that tab.
    // An empty title is numbered; "*" marks an unsaved picture. A page of a
    // picture file is given its picture.
    void addViewTab(LxView* view, QString title, int width, int height, double resolution, bool select,
                    const QImage& picture = QImage());
    // True, selecting it, when a tab has exactly this title.
    bool isViewExist(const QString& title);
    // The first live page; null when there is none.
    LxView* videoView();
    // The first composition page whose processing runs; null when none does.
    LxView* processingView();
    void endProcessing();
    // Switches processing off and enables or disables the processing tool bar.
    void resetAdvStatus(bool enable);
    void enableAutoCap(bool enable);

    // The next time-lapse file name and the time-lapse run's limits: images
    // (0 no limit), seconds between images (0 every frame), total and light
    // lead seconds (-1 unused).
    QString getCaptureName();
    int getCaptureNum() const;
    double getCaptureTime() const;
    int getCaptureTotalTime() const;
    int getCaptureCompTime() const;
    // The customer capture panel's timed capture takes over time-lapse.
    void setCapOem(bool on);

    // The calibration chosen in the magnification list; {empty, 0, pixel}
    // for "NA".
    Calibration getCurCalibration() const;
    // Pixels per metre that measures use: a still image's or composition
    // result's own, else the chosen calibration's.
    double getResolution() const;
    // The unit list's entry when there is a resolution, else pixels.
    int getUnit() const;
    // Appends a calibration and chooses it.
    void addCalibration(const Calibration& calibration);

    // The USB library's hot-plug callback (library thread): it only emits a signal.
    static void VexacamHotPlugCallback(void* ctx);

    LxTabWidget* tabWidget() const { return m_tabWidget; }
    LxCtrlPanel* ctrlPanel() const { return m_ctrlPanel; }
    LxMeasureBar* measureBar() const { return m_measureBar; }
    LxMeasureInfo* measureInfo() const { return m_measureInfo; }
    LxAdvBar* advBar() const { return m_advBar; }
    LxDockBar* dockBar() const { return m_dockBar; }
    QDockWidget* cameraDock() const { return m_cameraDock; }
    QDockWidget* resultDock() const { return m_resultDock; }
    QToolButton* infoButton() const { return m_infoBtn; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    // Built at their first use: the first screen does not need them.
    LxTriggerOptionDlg* triggerDlg() const;
    LxAutoCaptureDlg* autoCapDlg() const;
    // The calibration dialog opened last; null once it closed.
    LxCalibrationDlg* calibrationDlg() const;
    // The main tool bar's actions: open, save, quick save, time-lapse,
    // options, about.
    QList<QAction*> mainActions() const;
    // The status items from left to right: recording, frame rate,
    // temperature, canvas size, resolution.
    QList<LxStatusBarItem*> statusItems() const;
    bool mouseButtonDown() const { return m_mousePressed; }
    int resultDockHeight() const { return m_resultDockHeight; }
    // Opens the picture files asked for, one after another.
    PictureOpener* pictureOpener() const { return m_pictureOpener; }

    // The page of the current tab; null when it holds none.
    LxView* m_curView = nullptr;

public slots:
    void onCurTabChanged(int index);
    void onCurZoomScaleIndexChanged(int index);
    void onCanUndoChanged(bool canUndo);
    void onOpenImage();
    // Opens the picture file in a page of its own once it is decoded, or
    // says why not (pictureOpener() tells when).
    void onShowImage(const QFileInfo& file);
    void onSaveImage();
    void onPictureOpened(const QString& path, const DecodedPicture& picture);
    void onAutoCap();
    // A time-lapse run ended by itself or with its camera: the action offers a new one.
    void onTimeLapseFinished();
    void onMultiTrigger(const QImage& image);
    // One more frame for the end of the trigger command (a single or loop
    // command's frames are shown on the live page, not handed over).
    void countTriggeredFrame();
    // The camera ended a trigger command: the status bar tells its frames.
    void onTriggerDone();
    void handleError(eErrors error);
    void onOpenTriggerOptionDlg();
    void updateStatusBar();

    void onShapeClicked(eActType type);
    void onDeleteAllClicked();
    void setWithLayer(bool withLayer);
    void onUnitIndexChanged(int index);
    void onMagnifyIndexChanged(int index);
    void onNotifyProfile();

    // Scale bar, calibration and the picture's resolution.
    void onScaleBarClicked();
    void onCalibrationClicked();
    void onCalibrationComplete(Calibration calibration);
    void onCalibrationApply(const double& resolution);
    void onResLabelDoubleClicked();

    // The result table follows the current view's shapes.
    void resetMeasureStatus();
    void onRecvCustomMsg(eMMsg msg, int value);
    void onRecvTableMsg(eMMsg msg, int value);
    void addMMInfoItem(int index);
    void updateMMInfoItem(bool all);
    void removeMMInfoItem(int index);
    void onExportClicked();

    void onOpenAbout();
    void onTriggerCounterReset();
    void onHideSideDocks();
    void onShowSideDocks(bool shown);
    void reLayoutActions();
    void onInfoBtnClicked();
    void handleWarning(eWarnings warning);
    // Runs the options dialog; only an accepted dialog changes the settings.
    void onSetting();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void createStatusBar();
    void createControlPanel();
    void createDisplayPanel();
    void createToolBar();
    // The keys the window takes itself; false for every other key.
    bool handleKeyEvent(QKeyEvent* event);
    LxMeasureManager* curManager() const;
    // The open camera's frame-rate text; empty without a camera.
    QString cameraFpsInfo() const;
    void saveTriggeredFrame(const QImage& image);
    // A triggered frame in a new tab of its own.
    void openTriggeredFrame(const QImage& image, const FitsKeys& keys);
    // The window's close of every page; meanwhile a series' frames open no
    // pages: they open once a cancelled close is over, and go with the
    // window when it closes.
    bool closeAllPages();
    // The status bar names the picture being decoded and those waiting
    // behind it; once none is left, its message goes.
    void showOpeningStatus();
    // The time-lapse action offers to start a run; its names count from the start.
    void showTimeLapseIdle();

    LxTabWidget* m_tabWidget = nullptr;
    PictureOpener* m_pictureOpener = nullptr;
    QString m_openingStatus;  // the status bar's message of the opens; empty for none
    QTabWidget* m_resultTabWidget = nullptr;
    LxCtrlPanel* m_ctrlPanel = nullptr;
    mutable LxTriggerOptionDlg* m_triggerDlg = nullptr;
    int m_triggerFrames = 0;  // frames since the last trigger command ended
    int m_triggerSaved = 0;   // ... of them saved
    mutable LxAutoCaptureDlg* m_autoCapDlg = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_openAct = nullptr;
    QAction* m_saveAct = nullptr;
    QAction* m_quickSaveAct = nullptr;
    QAction* m_autoCapAct = nullptr;
    QAction* m_setAct = nullptr;
    QAction* m_aboutAct = nullptr;
    LxStatusBarItem* m_recordItem = nullptr;
    LxStatusBarItem* m_fpsItem = nullptr;
    LxStatusBarItem* m_tempItem = nullptr;
    LxStatusBarItem* m_canvasSizeItem = nullptr;
    LxStatusBarItem* m_resItem = nullptr;
    // Built when the user first opens the options: its pages cost more than
    // the whole first screen.
    LxSetDlg* m_setDlg = nullptr;
    // Quick saves and recordings are named by these rules, always from the
    // current save settings; the counter runs for the whole session.
    SaveRules m_quickSaveRules;
    int m_unnamedCount = 0;
    int m_edfCount = 0;
    int m_stitchCount = 0;
    bool m_mousePressed = false;
    int m_resultDockHeight = 0;
    QDockWidget* m_cameraDock = nullptr;
    QDockWidget* m_resultDock = nullptr;
    LxDockBar* m_dockBar = nullptr;
    QToolButton* m_infoBtn = nullptr;
    LxMeasureInfo* m_measureInfo = nullptr;
    LxMeasureBar* m_measureBar = nullptr;
    LxAdvBar* m_advBar = nullptr;
    QPointer<LxCalibrationDlg> m_calibrationDlg;
    // The manager whose calibration line the running calibration shows.
    QPointer<LxMeasureManager> m_calibrationManager;
    bool m_capOem = false;
    // A close asked for while a save ran, to come once none does.
    bool m_closeDeferred = false;
    // While the window's close asks about its pages (closeAllPages): the
    // frames of a series that came meanwhile, each with its keys.
    bool m_closingPages = false;
    std::vector<std::pair<QImage, FitsKeys>> m_framesDuringClose;
    // Tells of the settings file from the constructor's first read of them
    // to the end of the window.
    SettingsNoticeBox m_settingsNotices{this};
    std::unique_ptr<MainShapeContext> m_shapeContext;
    std::unique_ptr<MainCaptureHost> m_captureHost;
    LxNetEvents* m_netEvents = nullptr;
};

extern MainWindow* g_mw;

// The text of the trigger-range warning: the first "%s" of the language text
// takes the shortest allowed time, every later one the longest.
QString triggerRangeText(const QString& format, const QString& minimum, const QString& maximum);

#endif
