// The program's one top-level window: the tab area with one view per tab,
// the camera dock on the left, the result dock below, the main, measurement
// and processing tool bars and the status items. Reachable everywhere as g_mw.
#ifndef KELVRIX_MAINWINDOW_H
#define KELVRIX_MAINWINDOW_H

#include "app/mainsettings.h"
#include "camera/sdk/vexanam.h"

#include <QMainWindow>

class LxAdvBar;
class LxAutoCaptureDlg;
class LxCtrlPanel;
class LxDockBar;
class LxMeasureBar;
class LxMeasureInfo;
class LxSetDlg;
class LxStatusBarItem;
class LxTriggerOptionDlg;
class LxView;
class QComboBox;
class QDockWidget;
class QTabWidget;
class QToolButton;

class MainWindow : public QMainWindow, public MainSettings {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

    // The next file name for a video or a picture under the save rules of the
    // options dialog; empty, after a warning, when the folder cannot be made.
    QString getSaveFileName(bool video);

    // The USB library's hot-plug callback and the network library's event
    // callback (library threads): they only emit signals.
    static void VexacamHotPlugCallback(void* ctx);
    static void VexanamEventCallback(unsigned event, int param, void* ctx, VexanamEventExtra* extra);

    QTabWidget* tabWidget() const { return m_tabWidget; }
    LxCtrlPanel* ctrlPanel() const { return m_ctrlPanel; }
    LxMeasureBar* measureBar() const { return m_measureBar; }
    LxMeasureInfo* measureInfo() const { return m_measureInfo; }
    LxAdvBar* advBar() const { return m_advBar; }
    LxDockBar* dockBar() const { return m_dockBar; }
    QDockWidget* cameraDock() const { return m_cameraDock; }
    QDockWidget* resultDock() const { return m_resultDock; }
    QToolButton* infoButton() const { return m_infoBtn; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    LxTriggerOptionDlg* triggerDlg() const { return m_triggerDlg; }
    LxAutoCaptureDlg* autoCapDlg() const { return m_autoCapDlg; }
    // The main tool bar's actions: open, save, quick save, time-lapse,
    // options, about.
    QList<QAction*> mainActions() const;
    // The status items from left to right: recording, frame rate,
    // temperature, canvas size, resolution.
    QList<LxStatusBarItem*> statusItems() const;
    bool mouseButtonDown() const { return m_mousePressed; }
    int resultDockHeight() const { return m_resultDockHeight; }

    // The page of the current tab; null when it holds none.
    LxView* m_curView = nullptr;

signals:
    void vexanamEvent(unsigned event, unsigned param);

public slots:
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

    QTabWidget* m_tabWidget = nullptr;
    QTabWidget* m_resultTabWidget = nullptr;
    LxCtrlPanel* m_ctrlPanel = nullptr;
    LxTriggerOptionDlg* m_triggerDlg = nullptr;
    LxAutoCaptureDlg* m_autoCapDlg = nullptr;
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
    LxSetDlg* m_setDlg = nullptr;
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
    bool m_capOem = false;
};

extern MainWindow* g_mw;

#endif
