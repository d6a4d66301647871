// What the control-panel host asks of the application besides what its
// cameras ask: the current and live pages, new pages and their tabs, the
// time-lapse names and switches, the status bar, the side-bar actions and
// triggered frames. The main window implements it; the defaults answer as an
// application without pages. GUI thread only.
#ifndef KELVRIX_PANELHOST_H
#define KELVRIX_PANELHOST_H

#include "camera/capturehost.h"

class LxImageView;
class LxVideoView;
class LxView;

class LxPanelHost : public LxCaptureHost {
public:
    // The current tab's page and the first live page; null when there is none.
    virtual LxView* currentPage() const;
    virtual LxView* livePage() const;
    // The composition page whose processing runs; null when none does.
    virtual LxView* compositionPage() const;
    // New pages, children of the tab area but not yet tabs; null when none
    // can be made.
    virtual LxVideoView* createVideoPage();
    virtual LxImageView* createImagePage(bool unsaved);
    // Adds the page as the last tab. An empty title is numbered; an existing
    // title only selects that tab.
    virtual void addPageTab(LxView* page, const QString& title, int width, int height, double resolution, bool select);
    // The next file name of a time-lapse image; empty when none can be made.
    virtual QString timeLapseFileName();
    // The capture panel's timed capture takes over time-lapse, or gives it back.
    virtual void setTimedCapture(bool on);
    // Enables or disables starting a time-lapse.
    virtual void enableTimeLapse(bool enable);
    // Lays the side bar's actions out again for the panels shown.
    virtual void reLayoutActions();
    // Refreshes the status items for the current page.
    virtual void updateStatusBar();
    // A frame of a triggered series: shown, saved or opened as the trigger
    // options say.
    virtual void showTriggeredFrame(const QImage& frame);
    // A frame of a single or loop trigger command, which the live page
    // shows: it counts for the command's end.
    virtual void countTriggeredFrame();
    // The camera ended a trigger command: a series has all its frames.
    virtual void triggerDone();
};

#endif
