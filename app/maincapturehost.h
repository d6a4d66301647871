// What cameras, the control-panel host and the pages ask of the application,
// answered by the main window: its current and live pages and their tabs, the
// save rules of the options dialog, the time-lapse figures and names, the
// calibration, the composition pages, the status bar and its message boxes.
// The window installs one for its life and hands it to its panels.
#ifndef KELVRIX_MAINCAPTUREHOST_H
#define KELVRIX_MAINCAPTUREHOST_H

#include "panels/panelhost.h"

class MainWindow;

class MainCaptureHost : public LxPanelHost {
public:
    explicit MainCaptureHost(MainWindow* window) : m_window(window) {}

    void showFrame(const void* frame, int width, int height) override;
    void showLiveFrame(const QImage& frame) override;
    void showOnLivePage(const QImage& picture) override;
    void showLiveRegion(eAuxRectType type, bool shown) override;
    bool quickSaveMarkup(ImageMarkup* markup) const override;
    // Warns when the folder cannot be made.
    QString nextFileName(bool video) override;
    TimeLapsePlan timeLapse() const override;
    double calibrationResolution() const override;
    bool layerMode() const override;
    IOParam ioParams() const override;
    QString workDir() const override;
    QString imageType() const override;
    void setWorkDir(const QString& folder) override;
    bool openEdfPage(int width, int height) override;
    bool openStitchPage(int canvasWidth, int canvasHeight, CLxProcessor* engine) override;
    bool composing(eAdvMode mode) const override;
    void presentStitch(void* canvas, int canvasWidth, int canvasHeight, int frameWidth, int frameHeight, int x, int y,
                       int quality, float sharpness, bool updated, bool sizeChanged) override;
    void presentEdfResult(unsigned char* picture, int width, int height) override;
    void showExpandNotice(bool on) override;
    void endProcessing() override;
    void resetCompositionButtons(bool enable) override;
    QWidget* dialogParent() const override;
    void showStatus(const QString& text) override;
    void clearStatus(const QString& text) override;

    LxView* currentPage() const override;
    LxView* livePage() const override;
    LxView* compositionPage() const override;
    LxVideoView* createVideoPage() override;
    LxImageView* createImagePage(bool unsaved) override;
    void addPageTab(LxView* page, const QString& title, int width, int height, double resolution,
                    bool select) override;
    QString timeLapseFileName() override;
    void setTimedCapture(bool on) override;
    void enableTimeLapse(bool enable) override;
    void reLayoutActions() override;
    void updateStatusBar() override;
    void showTriggeredFrame(const QImage& frame) override;
    void countTriggeredFrame() override;
    void triggerDone() override;

private:
    MainWindow* m_window;
};

#endif
