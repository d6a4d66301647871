// What a camera asks of the application around it: the page that shows its
// live frames, the names and figures of the save rules, the time-lapse and
// light timing, the calibration, the composition pages and their results,
// and the user to tell things to. The main window installs a host of its own;
// until then, and wherever cameras run without a window (tests), they get the
// default one, which answers as an application with no pages, no names and no
// calibration. GUI thread only.
#ifndef KELVRIX_CAPTUREHOST_H
#define KELVRIX_CAPTUREHOST_H

#include "base/records.h"
#include "camera/auxrecttype.h"

#include <QString>

class CLxProcessor;
class QImage;
class QWidget;
struct ImageMarkup;

// The figures of a time-lapse run.
struct TimeLapsePlan {
    int count = 0;         // images; 0 no limit
    double interval = 0;   // seconds between images; 0 every frame
    int totalTime = -1;    // seconds the run lasts; -1 unused
    int lightLead = -1;    // seconds the light goes on before each image; -1 unused
};

class LxCaptureHost {
public:
    LxCaptureHost() = default;
    LxCaptureHost(const LxCaptureHost&) = delete;
    LxCaptureHost& operator=(const LxCaptureHost&) = delete;
    virtual ~LxCaptureHost();

    // A live frame (24-bit rows padded to 4 bytes) for the current page,
    // unless that page holds a still picture.
    virtual void showFrame(const void* frame, int width, int height);
    // The same for a frame that the live page may keep by sharing the image
    // instead of copying its pixels: the camera writes no frame that is
    // shared. Other pages copy it; by default it goes to showFrame.
    virtual void showLiveFrame(const QImage& frame);
    // A picture on the live page, fitted to it.
    virtual void showOnLivePage(const QImage& picture);
    // Shows or hides a region rectangle on the current page when it is live.
    virtual void showLiveRegion(eAuxRectType type, bool shown);
    // What a quick save of a live frame carries: the live page's watermark
    // and shapes, the layer mode and the resolution. False when the current
    // page is not live: then nothing is saved.
    virtual bool quickSaveMarkup(ImageMarkup* markup) const;

    // The next file name under the save rules for a still or a video; empty
    // when none can be made (the host has told the user why).
    virtual QString nextFileName(bool video);
    virtual TimeLapsePlan timeLapse() const;
    // Pixels per metre of the calibration chosen; 0 for none.
    virtual double calibrationResolution() const;
    // True: saved shapes go into the file's measurement block; false: they
    // are burned into the pixels.
    virtual bool layerMode() const;
    // The input/output line settings of the trigger options.
    virtual IOParam ioParams() const;
    // The folder the open and save dialogs start in, and where the last
    // picture was saved by name.
    virtual QString workDir() const;
    // The extension of the default image type of the save rules, without its dot.
    virtual QString imageType() const;
    virtual void setWorkDir(const QString& folder);

    // A new composition page as the current tab, processing; false when
    // none could be made. The stitching page shows the engine's canvas.
    virtual bool openEdfPage(int width, int height);
    virtual bool openStitchPage(int canvasWidth, int canvasHeight, CLxProcessor* engine);
    // True while a composition page of that kind processes.
    virtual bool composing(eAdvMode mode) const;
    // Results for the current page when it is the processing one: the
    // stitching canvas with the live frame on it, the fused depth-of-field
    // picture (rows padded to 4 bytes).
    virtual void presentStitch(void* canvas, int canvasWidth, int canvasHeight, int frameWidth, int frameHeight,
                               int x, int y, int quality, float sharpness, bool updated, bool sizeChanged);
    virtual void presentEdfResult(unsigned char* picture, int width, int height);
    // The stitching page says that its canvas grows, or no longer.
    virtual void showExpandNotice(bool on);
    // The processing page stops processing and keeps its result.
    virtual void endProcessing();
    // Switches the composition buttons off and enables or disables them.
    virtual void resetCompositionButtons(bool enable);

    // The window that message boxes belong to; none by default.
    virtual QWidget* dialogParent() const;
    // A text in the status bar.
    virtual void showStatus(const QString& text);
    // Takes the text out of the status bar while it still shows it; a text
    // shown since stays.
    virtual void clearStatus(const QString& text);
    // A message box with an OK button over the dialog parent.
    void tell(const QString& text) const;

    // The installed host, else the default one.
    static LxCaptureHost& current();
    // Installs a host, which stays owned by the caller and must outlive its
    // installation; null goes back to the default.
    static void install(LxCaptureHost* host);
};

#endif
