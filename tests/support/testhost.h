// The application for tests without the main window, as cameras, the
// control-panel host and the pages see it: a tab widget of pages whose
// current tab is the current page, save rules for stills and videos and for
// time-lapse images, and the figures a test sets (time lapse, calibration,
// layer mode, trigger lines, work folder). It records what it was told: status
// texts, names that could not be made, triggered frames and the switches the
// panels turned. Install it for the test's life.
#ifndef KELVRIX_TESTS_TESTHOST_H
#define KELVRIX_TESTS_TESTHOST_H

#include "panels/panelhost.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <memory>

class LxCtrlPanel;
class LxSavePanel;
class LxTabWidget;

class TestHost : public LxPanelHost {
public:
    TestHost();
    ~TestHost() override;

    // The tab widget; its current tab's page is the current page.
    LxTabWidget* tabs() const { return m_tabs.get(); }
    // The processing composition page; null when there is none.
    LxView* processingPage() const;
    // Adds the page as the last tab, of that size and resolution.
    void addPage(LxView* page, const QString& title, int width, int height, double resolution, bool select);
    // Deletes every page.
    void clearPages();

    // The save rules that name stills and videos, and time-lapse images.
    void setSaveRules(const SSParam& rules);
    SSParam saveRules() const;
    void setTimeLapseRules(const SSParam& rules);
    // A closed page tells this control-panel host, as in the program.
    void setPanel(LxCtrlPanel* panel) { m_panel = panel; }

    void showFrame(const void* frame, int width, int height) override;
    void showLiveFrame(const QImage& frame) override;
    void showOnLivePage(const QImage& picture) override;
    void showLiveRegion(eAuxRectType type, bool shown) override;
    bool quickSaveMarkup(ImageMarkup* markup) const override;
    QString nextFileName(bool video) override;
    TimeLapsePlan timeLapse() const override { return plan; }
    double calibrationResolution() const override { return calibration; }
    bool layerMode() const override { return layer; }
    IOParam ioParams() const override { return io; }
    QString workDir() const override { return folder; }
    void setWorkDir(const QString& dir) override { folder = dir; }
    bool openEdfPage(int width, int height) override;
    bool openStitchPage(int canvasWidth, int canvasHeight, CLxProcessor* engine) override;
    bool composing(eAdvMode mode) const override;
    void presentStitch(void* canvas, int canvasWidth, int canvasHeight, int frameWidth, int frameHeight, int x, int y,
                       int quality, float sharpness, bool updated, bool sizeChanged) override;
    void presentEdfResult(unsigned char* picture, int width, int height) override;
    void showExpandNotice(bool on) override;
    void endProcessing() override;
    void resetCompositionButtons(bool enable) override;
    void showStatus(const QString& text) override { statusTexts << text; }
    // As a status bar: an empty text follows when the text is the last shown.
    void clearStatus(const QString& text) override;

    LxView* currentPage() const override;
    LxView* livePage() const override;
    LxView* compositionPage() const override { return processingPage(); }
    LxVideoView* createVideoPage() override;
    LxImageView* createImagePage(bool unsaved) override;
    void addPageTab(LxView* page, const QString& title, int width, int height, double resolution,
                    bool select) override;
    QString timeLapseFileName() override;
    void setTimedCapture(bool on) override { timedCapture = on; }
    void enableTimeLapse(bool enable) override { timeLapseEnabled = enable; }
    void reLayoutActions() override { ++relayouts; }
    void updateStatusBar() override { ++statusUpdates; }
    void showTriggeredFrame(const QImage& frame) override { triggered << frame; }

    TimeLapsePlan plan;
    double calibration = 0;
    bool layer = false;
    IOParam io;
    QString folder;
    QStringList statusTexts;
    int nameFailures = 0;  // file names that could not be made
    int compositionResets = 0;
    bool timedCapture = false;
    bool timeLapseEnabled = false;
    int relayouts = 0;
    int statusUpdates = 0;
    QList<QImage> triggered;

private:
    std::unique_ptr<LxTabWidget> m_tabs;
    std::unique_ptr<LxSavePanel> m_rules;
    std::unique_ptr<LxSavePanel> m_timeLapseRules;
    LxCtrlPanel* m_panel = nullptr;
};

#endif
