// The program's one top-level window.
#ifndef KELVRIX_MAINWINDOW_H
#define KELVRIX_MAINWINDOW_H

#include "app/mainsettings.h"
#include "camera/sdk/vexanam.h"

#include <QMainWindow>

class LxAutoCaptureDlg;
class LxSetDlg;

class MainWindow : public QMainWindow, public MainSettings {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QSize sizeHint() const override;

    // The next file name for a video or a picture under the save rules of the
    // options dialog; empty, after a warning, when the folder cannot be made.
    QString getSaveFileName(bool video);

    // Time-lapse series settings, read by the camera: frames of a run (0 no
    // limit), seconds between frames (0 every frame), total seconds and light
    // compensation seconds (-1: not used).
    int getCaptureNum() const;
    double getCaptureTime() const;
    int getCaptureTotalTime() const;
    int getCaptureCompTime() const;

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
};

extern MainWindow* g_mw;

#endif
