// The program's one top-level window.
#ifndef KELVRIX_MAINWINDOW_H
#define KELVRIX_MAINWINDOW_H

#include "app/mainsettings.h"
#include "camera/sdk/vexanam.h"

#include <QMainWindow>

class LxAutoCaptureDlg;
class LxEdfView;
class LxSetDlg;
class LxStitchView;
class LxTabWidget;
class LxView;
enum ePOS : int;

class MainWindow : public QMainWindow, public MainSettings {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QSize sizeHint() const override;

    // The next file name for a video or a picture under the save rules of the
    // options dialog; empty, after a warning, when the folder cannot be made.
    QString getSaveFileName(bool video);

    // The calibration of the chosen magnification entry (m_calibrationIndex);
    // {empty, 0, pixel} for entry 0.
    Calibration getCurCalibration() const;
    // Pixels per metre that measures use: a still image's or composition
    // result's own, else the chosen calibration's.
    double getResolution() const;
    // The unit measures are shown in: the calibration's, pixels without a
    // resolution.
    int getUnit() const;
    // The page of the current tab; null when it holds none.
    LxView* m_curView = nullptr;

    // Time-lapse series settings, read by the camera: frames of a run (0 no
    // limit), seconds between frames (0 every frame), total seconds and light
    // compensation seconds (-1: not used).
    int getCaptureNum() const;
    double getCaptureTime() const;
    int getCaptureTotalTime() const;
    int getCaptureCompTime() const;

    // Composition pages, children of the tab widget until addViewTab shows them.
    LxEdfView* createEdfView(ePOS corner);
    LxStitchView* createStitchView();
    // Shows the view in a new last tab (or makes the tab of that title
    // current): an empty title is numbered, the composition titles get their
    // own numbers, unsaved work is marked with "*".
    void addViewTab(LxView* view, const QString& title, int width, int height, double resolution, bool select);
    // The first live-video page; null when none.
    LxView* videoView();
    // The first composition page whose processing runs; null when none.
    LxView* processingView();
    // Processing ends on the processing page, which then fits the window when current.
    void endProcessing();

    // The network library's event callback (a library thread): only emits vexanamEvent.
    static void VexanamEventCallback(unsigned event, int param, void* ctx, VexanamEventExtra* extra);

signals:
    void vexanamEvent(unsigned event, unsigned param);

public slots:
    void handleWarning(eWarnings warning);
    // Runs the options dialog; only an accepted dialog changes the settings.
    void onSetting();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LxSetDlg* m_setDlg = nullptr;

public:
    LxAutoCaptureDlg* m_autoCapDlg = nullptr;
    LxTabWidget* m_tabWidget = nullptr;
    // Tab-title counters: unnamed, depth-of-field and stitching tabs.
    int m_unnamedTabs = 0;
    int m_edfTabs = 0;
    int m_stitchTabs = 0;
};

extern MainWindow* g_mw;

#endif
