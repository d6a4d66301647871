// The abstract camera that the control panels, the main window and the
// composition engines talk to: the frame buffer of the open camera, its
// default and current settings, its events turned into signals, and the
// services every camera kind shares (texts for the status bar, the exposure
// slider scale, settings, dark-field correction, snapshots, quick saves,
// time-lapse, recording and live composition).
//
// Threads: the object lives on the GUI thread. Library and engine callbacks
// only emit signals, which reach the GUI thread queued. The recording lock
// guards the video writer against the thread that writes frames. Work that
// waits (a stopped recording's file completed, a device closed) runs on the
// camera's job thread; a closed camera may be deleted once hasJobs() is
// false (jobsDone).
#ifndef KELVRIX_LXCAMERA_H
#define KELVRIX_LXCAMERA_H

#include "picture/cfits.h"
#include "base/records.h"
#include "camera/auxrecttype.h"
#include "camera/camerajobs.h"
#include "camera/framehandover.h"
#include "camera/framerate.h"
#include "camera/lxcameraframes.h"
#include "camera/lxcamerawriter.h"
#include "camera/recordedfile.h"
#include "camera/sdk/vexacam.h"
#include "camera/sdk/vexanam.h"
#include "imagepro/livestitch/stitchtypes.h"
#include "imagepro/liveedf/edftypes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

struct ImageMarkup;
class CEdfPro;
class CLxProcessor;
class LxDfc;
class QTimer;

// Entries of a camera's parameter table.
enum eParam : int {
    PARAM_PREVIEW_RES = 0,
    PARAM_SNAP_RES = 1,
    PARAM_AUTOEXP = 2,
    PARAM_AETARGET = 3,
    PARAM_EXPCOMP = 4,
    PARAM_EXPTIME = 5,
    PARAM_EXPEXACT = 6,  // no value; the host reads its supported bit
    PARAM_GAIN = 7,
    PARAM_WBTEMP = 8,
    PARAM_WBTINT = 9,
    PARAM_AUTOWB = 10,
    PARAM_WBR = 11,
    PARAM_WBG = 12,
    PARAM_WBB = 13,
    PARAM_SHARPNESS = 14,
    PARAM_DENOISE = 15,
    PARAM_SATURATION = 16,
    PARAM_GAMMA = 17,
    PARAM_CONTRAST = 18,
    PARAM_HUE = 19,
    PARAM_BRIGHTNESS = 20,
    PARAM_LIGHTFREQ = 21,
    PARAM_BITDEPTH = 22,
    PARAM_SPEED = 23,
    PARAM_HFLIP = 24,
    PARAM_VFLIP = 25,
    PARAM_MONO = 26,  // its supported bit also means that white balance is available
    PARAM_BINSKIP = 27,
    PARAM_TEC = 28,
    PARAM_TECTARGET = 29,  // tenths of a degree Celsius
    PARAM_FAN = 30,
    PARAM_TRIGTIME = 31,  // exposure time in trigger mode, microseconds
    PARAM_TRIGSOURCE = 32,
    PARAM_TRIGNUMBER = 33,
    PARAM_CAPS = 34,  // capability word; supported: the camera has input/output lines
    PARAM_CONVGAIN = 35,
    PARAM_FOCUS = 36,
    PARAM_FOCUSMODE = 37,
    PARAM_LIGHT = 38,  // light level, 0 off
    PARAM_COUNT = 39
};

using CameraParam = std::array<stParam, PARAM_COUNT>;
using pCameraParam = CameraParam*;

// What a camera tells the control-panel host through sendEvent.
enum eEvent : int {
    EVENT_ERROR = 0,  // value: eCameraError
    EVENT_WARNING = 1,
    EVENT_DFC_DROPPED = 2,
    EVENT_AUTOEXP = 3,
    EVENT_AETARGET = 4,
    EVENT_EXPCOMP = 5,
    EVENT_EXPTIME = 6,
    EVENT_GAIN = 7,
    EVENT_GAIN_READ = 9,
    EVENT_EXPTIME_READ = 10,
    EVENT_AUTOWB = 12,
    EVENT_WBMODE = 13,
    EVENT_WBTINT = 14,
    EVENT_WBTEMP = 15,
    EVENT_WBR = 16,
    EVENT_WBG = 17,
    EVENT_WBB = 18,
    EVENT_HUE = 19,
    EVENT_SATURATION = 20,
    EVENT_GAMMA = 21,
    EVENT_CONTRAST = 22,
    EVENT_BRIGHTNESS = 23,
    EVENT_MONO = 24,
    EVENT_HISTCHANNEL = 25,
    EVENT_PREVIEW_RES = 26,
    EVENT_LIGHTFREQ = 27,
    EVENT_BINSKIP = 28,
    EVENT_SHARPNESS = 29,
    EVENT_DENOISE = 30,
    EVENT_TRIGGER_DONE = 31,
    EVENT_REPAINT = 32,  // value: the panel (0 capture, 1 exposure, 2 white balance, 3 colour, 4 misc)
    EVENT_WAIT = 33,
    // value: the entry of a choice the camera refused; the entry holds the
    // camera's own value again
    EVENT_REFUSED = 34,
    // value: the entry of a choice the camera took, which changed its value
    // (or which the entry does not keep)
    EVENT_TAKEN = 35,
    // A frame of a running single or loop trigger command went down the live road.
    EVENT_TRIGGER_FRAME = 36
};
Q_DECLARE_METATYPE(eEvent)

// The value of EVENT_ERROR: the number of the error (eErrors) it becomes.
enum eCameraError : int {
    CAMERR_STREAM = 0,
    CAMERR_RESOLUTION = 1,
    CAMERR_DISCONNECTED = 2,
    CAMERR_DEVICE = 3,
    CAMERR_SNAP = 4,
    CAMERR_BANDWIDTH = 7
};

// What startedRecVideo says.
enum eRecordStart : int {
    RECORD_STARTED = 0,
    RECORD_FAILED = 1,
    // Not started: the device still completes the last recording's file and
    // takes no other call meanwhile.
    RECORD_BUSY = 2
};

// The 40-byte bitmap information header of the frame buffer.
struct FrameHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(FrameHeader) == 40, "the frame header is 40 bytes");

// A fixed-size text field of a camera library's record: up to its first
// zero, or the whole field.
template <size_t N>
QByteArray fieldText(const char (&field)[N])
{
    return QByteArray(field, static_cast<int>(qstrnlen(field, N)));
}

class LxCamera : public QObject {
    Q_OBJECT
public:
    explicit LxCamera(QObject* parent = nullptr);
    ~LxCamera() override;

    // Bytes of a 24-bit frame whose rows are padded to a multiple of 4 bytes.
    static int64_t frameBytes(int width, int height);
    // A deep copy of a raw frame (rows padded to 4 bytes).
    static QImage createImage(const void* data, int width, int height, QImage::Format format);

    virtual int camType() const { return 0; }
    // The tab title of its live page: "Video[<model>]"; empty without a model.
    QString displayName() const;
    // The camera's model as its library names it.
    virtual QString modelName() const { return QString(); }
    // "<frame rate text>: 25.0, <frames text>: 120", the rate over the last
    // few seconds; then, once frames were dropped as damaged, how many.
    virtual QString fpsInfo() const;
    // Frames the camera received but dropped as damaged since it opened
    // (their reasons go to the log).
    virtual unsigned damagedFramesDropped() const { return 0; }
    // The exposure setting the frames are taken with now: the exposure time,
    // or the trigger's own in trigger mode.
    virtual const stParam& frameExposure() const { return m_curParam[PARAM_EXPTIME]; }
    // 0 on success.
    virtual int openDevice() { return 1; }
    virtual bool isWBSupp() const { return false; }
    virtual bool isWBROISupp() const { return false; }
    // Whether the white balance's one-push button can reach the device.
    virtual bool isWBOnePushSupp() const { return true; }
    virtual bool isEXPROISupp() const { return false; }
    virtual void enableQuickSave(bool) {}
    virtual void closeDevice() {}
    // Applies the record and frees it.
    virtual void setParams(CameraParam* params);
    virtual void installHistCb(PVEXACAM_HISTOGRAM_CALLBACK callback, void* context) {}
    // Out: the exposure rectangle, the white-balance rectangle.
    virtual void getRects(QRect& expRect, QRect& wbRect) {}
    virtual double getResolutionRatio(unsigned index) { return 1.0; }
    virtual void setIOControl(const IOParam&) {}
    virtual void resetCounter() {}
    // After a trigger time out of range: the trigger entry goes back to the
    // time the camera uses, read back from it. Nothing without a trigger.
    virtual void keepOwnTriggerTime() {}
    virtual void setLightStatus(const bool&) {}
    // Degrees Celsius, -999 without a sensor.
    virtual float getTemp() const { return -999.0f; }
    virtual void initResList() {}
    // The record button: starts a recording of frames of that size, or
    // stops the one that runs. The video writer makes each file on its own,
    // so a recording starts at once while the last one's file is still being
    // completed.
    virtual void doRecVideo(int width, int height);
    // Stops the recording; its file is completed on the job thread and the
    // stop told then (stopedRecVideo).
    virtual void stopRec();

    // "<recording text>: hh:mm:ss" while recording, else a null text.
    QString recordInfo() const;
    // A null text without a temperature sensor.
    QString tempInfo(bool withLabel) const;
    // The listed resolution of largest width; (0, 0) for none.
    QSize getMaxRes() const;

    // The cube-root scale of the exposure slider; times in microseconds.
    void getExpSliderRange(long minimum, long maximum, int* sliderMin, int* sliderMax);
    int real2Slider(long time);
    long slider2Real(int position);

    void saveParams(const char* section);
    void loadParams(const char* section, CameraParam* params);

    // Starts a dark-frame collection over that many frames (false) or ends the running one (true).
    bool initDfc(int frames);
    LxDfc* dfc() const { return m_dfc; }

    // Capture services.
    // The current live frame is shared with the page (see LxCameraFrames);
    // any other frame is copied by the page.
    void doImageShow(void* frame, int width, int height);
    void doImageSnap(void* frame, int width, int height);
    void doQuickSave(void* frame, int width, int height);
    void quickSaveFrame(QImage image);
    QString videoName();
    // A new name from the save rules for the next recording; empty when
    // none can be made (the host has told the user why).
    QString nextVideoName();
    // Hands a frame to the video writer while recording. The current live
    // frame goes over on the writer's thread (see LxCameraWriter), any other
    // frame at once, on the calling thread.
    void doImageRecord(void* frame, int width, int height);
    // Writes a frame into the recording at once, on the calling thread (any
    // thread; the live frames are not looked at).
    void recordFrame(const void* frame, int width, int height);
    void enableAutoCapture(bool on);
    void doProcess(eAdvMode mode);
    void stopProcess();
    bool isProcessing() const;
    void doImageProcess(void* frame, int width, int height, int bits);
    void doProcessError();

    // Pixels per metre of a still stillWidth pixels wide over the live
    // field, which has resolution pixels per metre (0 without a live frame).
    double stillResolution(double resolution, int stillWidth) const
    {
        return m_header.width > 0 ? resolution * stillWidth / m_header.width : 0.0;
    }

    // What FITS headers tell of a still taken now by this camera: the capture
    // time, the camera's model and the exposure in use.
    FitsKeys captureKeys() const;

    bool isRecording() const { return m_recording; }
    // Stopped recordings whose files are still being completed.
    bool completingRecordings() const { return !m_finishing.empty(); }
    // Work of the camera under way on its job thread: a file being
    // completed, the device being closed.
    bool hasJobs() const { return m_jobs.pending(); }
    // The still resolution is chosen on its own (as many still as preview resolutions).
    bool isSameRes() const { return m_sameRes; }
    bool isAutoCapture() const { return m_autoCapture; }
    int frameWidth() const { return m_header.width; }
    int frameHeight() const { return m_header.height; }
    const unsigned char* frameData() const { return m_data; }
    QList<QSize> resolutionList() const { return m_resList; }

    // The device's ranges and defaults, and the values in use. The host reads
    // and copies both; the implementations fill them.
    CameraParam m_dftParam {};
    CameraParam m_curParam {};

    // Engine callbacks (engine threads): they only emit signals.
    static void stitchCallback(void* context, void* outData, int step, int outW, int outH, int curW, int curH,
                               int type, int posX, int posY, eImageproStitchQuality quality, float sharpness,
                               bool updated, bool sizeChanged);
    static void stitchEventCallback(void* context, eImageproStitchEvent event);
    static void edfCallback(void* context, int result, void* outData, int stride, int outW, int outH, int outType);
    static void edfEventCallback(void* context, eImageproEdfEvent event);

signals:
    void sendEvent(eEvent event, int value);
    void startedRecVideo(int failed);  // eRecordStart
    void stopedRecVideo(int result, QString fileName);
    // The record button's state, isRecording(): on from the press that starts
    // a recording, off from the press that stops it or once the recording
    // could not start or go on.
    void recordStateChanged(bool recording);
    // The camera's jobs are all done (hasJobs() is false): the files being
    // completed are complete, their stops told, and a closed device is closed.
    void jobsDone();
    void histLevelChanged(unsigned short* low, unsigned short* high);
    void imageCaptured(QImage image);
    // A null image ends the series.
    void imageAutoCaptured(QImage image);
    void multiTriggerd(QImage image);
    // Dark-frame collection progress; (0, 0) when finished.
    void dfcCaptureCallback(int step, int total);
    void auxRectChanged();
    void eventOccurred(unsigned int event, unsigned int value);
    void showStitchImage(void* data, int outW, int outH, int curW, int curH, int posX, int posY, int quality,
                         float sharpness, bool updated, bool sizeChanged);
    void doStitchEvent(int event);
    void showEdfImage(int result, void* data, int stride, int outW, int outH, int outType);
    void doEdfEvent(int event);

public slots:
    virtual void onAuxRectChanged(const QRect& rect, eAuxRectType type) {}
    virtual void onLevelChanged(unsigned short* low, unsigned short* high) {}
    virtual void onCurHistChanneltIndexChanged(int index) {}
    virtual void onHistDftClicked(bool) {}
    virtual void onHistAutoClicked(bool) {}
    virtual void onExpTimeValueChanged(int value) {}
    virtual void onFocusValueChanged(int value) {}
    virtual void onLightValueChanged(int value) {}
    // A new record of the defaults with the stored values loaded, for setParams.
    virtual pCameraParam loadParamsCfg() { return nullptr; }
    virtual void saveParamsCfg() {}
    virtual void onSliderPressed() {}
    virtual void onSliderReleased() {}
    virtual void onCurPreviewResIndexChanged(int index) {}
    virtual void onCurSnapResIndexChanged(int index) {}
    virtual void onRecordVideoClicked(bool) {}
    virtual void onCaptureImageClicked(bool) {}
    virtual void onAutoExpStateChanged(int state) {}
    virtual void onLowLightCompStateChanged(int state) {}
    virtual void onExpDftClicked(bool) {}
    virtual void onExpTgtValueChanged(int value) {}
    virtual void onExpGainValueChanged(int value) {}
    virtual void onPanelHideStatusChanged(int status) {}
    virtual void onAWBStateChanged(int state) {}
    virtual void onWBClicked(bool) {}
    virtual void onWBDftClicked(bool) {}
    virtual void onWBTempValueChanged(int value) {}
    virtual void onWBTintValueChanged(int value) {}
    virtual void onWBRValueChanged(int value) {}
    virtual void onWBGValueChanged(int value) {}
    virtual void onWBBValueChanged(int value) {}
    virtual void onWBMode(int mode) {}
    virtual void onColorDftClicked(bool) {}
    virtual void onHueValueChanged(int value) {}
    virtual void onSatValueChanged(int value) {}
    virtual void onBriValueChanged(int value) {}
    virtual void onContrastValueChanged(int value) {}
    virtual void onGammaValueChanged(int value) {}
    virtual void onLightFrequencyClicked(int id, bool checked) {}
    virtual void onFrameSpeedLevelChanged(int level) {}
    virtual void onColorModeClicked(int id, bool checked) {}
    virtual void onSubsampleClicked(int id, bool checked) {}
    virtual void onBitdepthClicked(int id, bool checked) {}
    virtual void onGainClicked(int id, bool checked) {}
    virtual void onVFlipClicked(bool on) {}
    virtual void onHFlipClicked(bool on) {}
    virtual void onSharpnessValueChanged(int value) {}
    virtual void onDenoiseValueChanged(int value) {}
    virtual void onMiscDftClicked() {}
    virtual void onCaptureModeChanged(bool video) {}
    virtual void onTecStatusChanged(bool on, int target) {}
    virtual void onTecTempChanged(int target) {}
    virtual void onFanSpeedLevelChanged(int level) {}
    virtual void onEventTrigger(eTriggerType type) {}
    virtual void onTriggerTimeChanged(unsigned long long time) {}
    virtual void onTriggerSourceChanged(int source) {}
    virtual void onTriggerNumberChanged(int number) {}
    virtual void onEventCome(unsigned int event, unsigned int value) {}

    void onEventCamDisConnected();
    void onEventUsbError();

    void doImageAutoCap();
    void setupLightTimer();
    void startLight();

    void onShowStitchImage(void* data, int outW, int outH, int curW, int curH, int posX, int posY, int quality,
                           float sharpness, bool updated, bool sizeChanged);
    void onDoStitchEvent(int event);
    void onShowEdfImage(int result, void* data, int stride, int outW, int outH, int outType);
    void onDoEdfEvent(int event);

protected:
    virtual int _real2ExpSlider(long time);
    virtual long _expSlider2Real(int position);
    virtual void _expSliderRange(long minimum, long maximum, int* sliderMin, int* sliderMax);

    // Sets the header for a frame size and allocates the frame buffer (zero-filled
    // on request); false when the size is not positive or memory ran out.
    bool allocFrame(int width, int height, bool zero);
    // The same for a camera whose frames come on this thread: the frame
    // buffer is the current one of the live frames, black, and each new
    // frame is pulled into liveBack() and becomes m_data by publishLiveFrame().
    bool allocLiveFrames(int width, int height);
    unsigned char* liveBack() { return m_liveFrames.back(); }
    void publishLiveFrame();
    // For a camera whose frames are filled on another thread: the newest
    // frame waiting in the hand-over becomes the current one and m_data; the
    // one it replaces goes back to the hand-over, to be filled again once
    // nobody holds it. False when no frame of the live frames' size waits.
    bool takeLiveFrame(FrameHandOver& handOver, uint32_t* number);
    void freeFrame();
    // The rest of the road of a frame that has just become m_data: recorded
    // (not while composing; not here when the capture thread records it),
    // shown, taken by a time-lapse of every frame, then given to the
    // composition engine, or, where stills come from live frames, to a
    // pending snapshot and quick save. A frame that fed the engine is a
    // frame like any other to what comes after (a trigger counts it).
    void passLiveFrame(bool stillsFromFrames, bool recordHere = true);
    // Frames per second since the first frame after the frame clock started:
    // the time a camera takes to deliver its first frame is not a frame
    // period (counted from the clock's start, a recording begun soon after
    // opening was told 1 frame per second and played many times too slow).
    // The last value stays until a second frame has come. Each call also
    // counts a frame for the status bar's rate of the last seconds.
    void updateAverageFps(uint32_t framesSinceStart);
    // Starts the frame clock, and with it a new average.
    void startFrameClock();
    // The time-lapse takes every frame (no interval timer).
    bool autoCapEveryFrame() const { return m_autoCapture && !m_autoCapTimer; }
    // Runs work that waits (for the disk, for a library's thread) on the
    // camera's job thread, after the jobs posted before it; then followUp on
    // this object's thread. The window goes on meanwhile.
    void postJob(std::function<void()> job, std::function<void()> followUp = {});
    // The last job's follow-up has run and no job is left; then jobsDone.
    virtual void onJobsDone() {}
    // Waits for every job, running what follows each (a stop told): for the
    // destructors.
    void finishJobs();
    // For a device that writes its own recording (network cameras): the
    // recording runs from now into that file.
    void beginDeviceRecording(const QString& fileName);
    // Logs why the recording could not start (error: the system's error
    // number, 0 for none).
    void logRecordingStartFailure(int error) const;
    // How a recording ended, as its writer tells it.
    struct RecordingEnd {
        bool failed = false;   // a write, or completing the file, failed
        bool counted = false;  // the writer said what the file holds:
        unsigned written = 0;  // its frames (none: the writer left no file)
        unsigned dropped = 0;  // and the frames dropped on the way
    };
    // Says that the recording stopped, and what became of its file (the one
    // held for the current recording, then let go).
    void emitRecordingStopped(const RecordingEnd& end);
    // Completes a stopped recording's file, on the job thread, and says how
    // the recording ended.
    using Completion = std::function<RecordingEnd()>;
    // The recording's file is completed by complete on the job thread; how
    // the recording ended is said on this object's thread once it is
    // complete. The window goes on meanwhile: completing a file waits for
    // the disk.
    void finishRecording(Completion complete);
    // The camera refused a panel's choice and keeps its own value: the entry
    // takes that value and the host is told, so that the panel shows it.
    void refuseChoice(int entry, int64_t cameraValue);
    // The camera took a panel's choice: the entry holds it, and the host
    // hears of it when it changed the camera's value.
    void takeChoice(int entry, int64_t value);
    // A choice after the library answered its put: taken unless the put
    // failed; refused, the entry holds the camera's own value as readBack
    // gives it, or keeps the one it had when that cannot be read. True when
    // the choice holds.
    bool settleChoice(int entry, int64_t chosen, VXRESULT put, const std::function<VXRESULT(int*)>& readBack);
    // A choice after a put whose camera value cannot be read back: the entry
    // holds it as the panel shows it, and it counts as taken when the put held.
    void keepChoice(int entry, int64_t chosen, VXRESULT put);

    LxDfc* m_dfc = nullptr;
    // The current frame. From live frames it is read only: a page may share it.
    unsigned char* m_data = nullptr;
    FrameHeader m_header;
    QElapsedTimer m_frameClock;
    uint32_t m_frameCount = 0;
    FrameRateMeter m_rate;  // the status bar's rate, fed by updateAverageFps
    float m_avgFps = 0.0f;
    uint32_t m_avgFirstFrame = 0;  // the count and clock at the first frame of the average
    qint64 m_avgFirstMs = -1;
    bool m_sameRes = false;  // still resolutions equal preview resolutions
    bool m_snapPending = false;
    bool m_autoCapture = false;
    bool m_recording = false;
    bool m_quickSavePending = false;
    bool m_sliderPressed = false;
    int64_t m_expMin = 0;
    int64_t m_expMax = 0;
    int m_sliderMin = 0;
    int m_sliderMax = 0;
    int m_autoCapCount = 0;
    int m_autoCapElapsed = 0;
    QList<QSize> m_resList;

private:
    static void dfcCallback(void* context, int a, int b, unsigned char* data);
    // Deletes the composition engines and the depth-of-field result.
    void releaseEngines();
    void switchLightOffLater(int seconds);
    // A repeating timer of this camera calling the slot.
    QTimer* startRepeating(double seconds, void (LxCamera::*slot)());
    // Writes one frame into the recording; false when the file takes no
    // more frames. Any thread.
    bool writeFrame(const void* frame, const QSize& size, unsigned ms);
    // Stops the recording whose writer failed, from any thread.
    void stopRecAfterFailure();
    // Starts recording frames of that size into the file named through the
    // network library's video writer; says whether it started
    // (startedRecVideo, recordStateChanged).
    void openRecording(const QString& name, const QSize& size);
    // Ends the recording that runs, its file completed by finishRecording.
    void endRecording();
    // A stopped recording whose file the job thread completes.
    struct Finishing {
        Finishing(const QString& name, RecordedFile&& file, Completion complete);
        QString name;  // as the recording made it
        RecordedFile file;
        Completion complete;
        // The job's findings.
        RecordingEnd end;
        RecordedFile::Place place;
    };
    // Says how the completed recording ended, and lets it go.
    void recordingFinished(Finishing* job);
    // Says that the recording stopped, and what became of its file: no file
    // without a frame, the video lost when its file was removed, else what
    // the file holds, under the name it has now.
    void tellRecordingStopped(const RecordingEnd& end, const RecordedFile::Place& place, const QString& name);
    // Logs why the recording failed (error: the system's error number, 0 for
    // none) and the frames its file kept.
    static void logRecordingFailure(const QString& name, unsigned frames, int error);
    // Copies the depth-of-field result into m_edfResult; false when memory ran out.
    bool readEdfResult(int width, int height);

    LxCameraFrames m_liveFrames;
    HVexanamVideo m_videoWriter = nullptr;
    QSize m_videoSize;  // frames of another size are not written
    QDateTime m_recordStart;  // read through the program's clock
    QString m_videoName;
    RecordedFile m_videoFile;  // held from the moment the recording made it
    QMutex m_recordLock;
    CEdfPro* m_edf = nullptr;
    CLxProcessor* m_stitch = nullptr;
    QSize m_processSize;  // the frame size the engine runs on
    QTimer* m_autoCapTimer = nullptr;
    QTimer* m_lightTimer = nullptr;
    unsigned char* m_edfResult = nullptr;
    size_t m_edfResultBytes = 0;
    std::list<std::unique_ptr<Finishing>> m_finishing;  // the stopped recordings being completed
    CameraJobs m_jobs {this};  // after what its jobs use, so that its thread ends first
    LxCameraWriter m_frameWriter;  // last: its thread ends before the recording's members go
};

#endif
