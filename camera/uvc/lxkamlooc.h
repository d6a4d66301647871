// The live video of one UVC camera on Linux: V4L2 streaming I/O on the camera's
// node with memory-mapped buffers, a capture thread that waits with poll and a
// timeout (so a stop or an unplug ends it promptly), and decoding to 24-bit RGB
// with rows padded to 4 bytes, straight into the receiver's buffer where it
// gives one (else into one of its own). Only the newest frame is delivered:
// frames that queued up behind it are dropped, as are frames the device flags
// as damaged and frames that do not decode whole; damaged frames are counted
// and logged with their reason, at most once a second. Each size streams in the
// format that runs fastest there and, among equals, costs least to decode, at
// the fastest frame rate the device lists. When the bus has no room for the
// stream (the kernel answers ENOSPC, or EIO when no alternate setting of the
// camera carries it), the capture thread walks down the rates and sizes no
// larger than the one asked, in the bandwidth each needs, Motion-JPEG as long
// as it offers one, until one starts; what it tried is logged once. The
// camera's control events of the values the automatic modes set are taken on
// the capture thread too. Also owns the camera's control requests and
// forwards the control operations to them.
//
// Threads: everything but the callbacks is called on one thread (the GUI
// thread). The callbacks run on the capture thread; the frame the frame
// callback gets is valid until it returns. No callback runs after
// stopPreview returns.
#ifndef KELVRIX_CAMERA_UVC_LXKAMLOOC_H
#define KELVRIX_CAMERA_UVC_LXKAMLOOC_H

#include "uvccameracontrol.h"

#include "platform/v4l2device.h"

#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <memory>
#include <thread>
#include <vector>

class LXKAMLOOC {
public:
    using FrameCallback = void (*)(void* context, int width, int height, void* rgb);
    // The buffer the next frame of that size is decoded into (rows padded to
    // 4 bytes), written until the frame callback for it returns; null for
    // one of the capture's own. A frame that does not decode whole is
    // dropped without a callback.
    using BufferCallback = unsigned char* (*)(void* context, int width, int height);

    // What the capture thread tells the owner besides frames.
    enum class Notice {
        ControlsChanged,  // the camera reported new values of what its automatic modes set
        SteppedDown,      // the bus had no room for the stream: it runs at a lower rate or size
        NotStarted,       // nor for any lower one, or the camera failed on the way (lastError)
    };
    using NoticeCallback = void (*)(void* context, Notice notice);

    // How long the capture thread waits for a frame before it looks for a stop.
    static constexpr int kPollTimeoutMs = 200;

    // Opens the camera's node and makes its first size active. Null when the
    // node cannot be opened or offers no format we decode.
    static std::unique_ptr<LXKAMLOOC> init(const QString& id, const QString& node);
    ~LXKAMLOOC();
    LXKAMLOOC(const LXKAMLOOC&) = delete;
    LXKAMLOOC& operator=(const LXKAMLOOC&) = delete;

    // Before the stream starts.
    void installCallBack(FrameCallback callback, void* context, BufferCallback buffer = nullptr);
    void installNotice(NoticeCallback callback, void* context);
    bool startCamera() { return startPreview(); }
    // True while the stream runs, and while the capture thread looks for a
    // rate and size the bus has room for (its outcome comes as a notice).
    bool startPreview();
    void stopPreview();
    void stopCamera();  // stops and closes the camera
    bool isCameraRunning() const { return m_running; }

    QSize getRes() const;
    QList<QSize> getReso() const;  // distinct sizes, in the device's order
    // Makes the index-th size of getReso active; a running stream is stopped
    // and started again around it.
    void setPreviewRes(int index);
    // The active pixel format (V4L2 code) and the frame rate asked of the device (0: its own).
    uint32_t pixelFormat() const;
    double frameRate() const;

    int videoW() const { return m_videoW; }
    int videoH() const { return m_videoH; }
    // Frames left out as damaged or undecodable, and as superseded by a newer one.
    int droppedFrames() const { return m_dropped; }
    int lateFrames() const { return m_late; }
    // Why the last damaged frame was dropped; empty while none was.
    std::string dropReason() const;
    // The errno value that last refused or ended the stream (EBUSY: another
    // program streams; see bandwidthRefused).
    int lastError() const { return m_error; }
    // Whether an errno value at the stream's start says the bus has no room for it.
    static bool bandwidthRefused(int error);
    UVCCameraControl* cameraControl() { return m_control.get(); }

    // The control operations, each forwarded to cameraControl.
    bool isAutoExposureSupport();  // leaves automatic exposure on when it can
    bool setAutoExposure(bool on) { return c().setAutoExposure(on); }
    void rangeDefExposureTime(int64_t* d, int64_t* n, int64_t* x) { c().rangeExposure(d, n, x); }
    void getExposureTime(int64_t* v) { c().getExposure(v); }
    bool setExposureTime(int64_t v) { return c().setExposure(v); }
    void rangeDefGain(int64_t* d, int64_t* n, int64_t* x) { c().rangeGain(d, n, x); }
    void getGain(int64_t* v) { c().getGain(v); }
    bool setGain(int64_t v) { return c().setGain(v); }
    bool isWhiteBalanceSupport();  // leaves automatic white balance on when it can
    bool setWhiteBalance(bool on) { return c().setAutoWhiteBalance(on); }
    void rangeDefColorTempture(int64_t* d, int64_t* n, int64_t* x) { c().rangeWhiteBalance(d, n, x); }
    void getColorTempture(int64_t* v) { c().getWhiteBalance(v); }
    bool setColorTempture(int64_t v) { return c().setWhiteBalance(v); }
    void rangeDefHue(int64_t* d, int64_t* n, int64_t* x) { c().rangeHue(d, n, x); }
    void getHue(int64_t* v) { c().getHue(v); }
    bool setHue(int64_t v) { return c().setHue(v); }
    void rangeDefSaturation(int64_t* d, int64_t* n, int64_t* x) { c().rangeSaturation(d, n, x); }
    void getSaturation(int64_t* v) { c().getSaturation(v); }
    bool setSaturation(int64_t v) { return c().setSaturation(v); }
    void rangeDefBrightness(int64_t* d, int64_t* n, int64_t* x) { c().rangeBrightness(d, n, x); }
    void getBrightness(int64_t* v) { c().getBrightness(v); }
    bool setBrightness(int64_t v) { return c().setBrightness(v); }
    void rangeDefContrast(int64_t* d, int64_t* n, int64_t* x) { c().rangeContrast(d, n, x); }
    void getContrast(int64_t* v) { c().getContrast(v); }
    bool setContrast(int64_t v) { return c().setContrast(v); }
    void rangeDefGamma(int64_t* d, int64_t* n, int64_t* x) { c().rangeGamma(d, n, x); }
    void getGamma(int64_t* v) { c().getGamma(v); }
    bool setGamma(int64_t v) { return c().setGamma(v); }
    void rangeDefSharpness(int64_t* d, int64_t* n, int64_t* x) { c().rangeSharpness(d, n, x); }
    void getSharpness(int64_t* v) { c().getSharpness(v); }
    bool setSharpness(int64_t v) { return c().setSharpness(v); }
    void getHz(int64_t* v) { c().getHz(v); }
    bool setHz(int64_t v) { return c().setHz(v); }
    bool setRoll(int64_t v) { return c().setRoll(v); }
    void getRoll(int64_t* v) { c().getRoll(v); }
    void rangeDefFocus(int64_t* d, int64_t* n, int64_t* x) { c().rangeFocus(d, n, x); }
    bool setFocus(int64_t v) { return c().setFocus(v); }
    void getFocus(int64_t* v) { c().getFocus(v); }
    bool setZoom(int64_t v) { return c().setZoom(v); }
    void getZoom(int64_t* v) { c().getZoom(v); }
    bool setPrivacy(int64_t v) { return c().setPrivacy(v); }
    void getPrivacy(int64_t* v) { c().getPrivacy(v); }
    bool setDigitalMultiplier(int64_t v) { return c().setDigitalMultiplier(v); }
    void getDigitalMultiplier(int64_t* v) { c().getDigitalMultiplier(v); }
    bool setWBComponent(int64_t v) { return c().setWBComponent(v); }
    void getWBComponent(int64_t* v) { c().getWBComponent(v); }
    void rangeDefBacklightCompensation(int64_t* d, int64_t* n, int64_t* x) { c().rangeBacklightCompensation(d, n, x); }
    bool setBacklightCompensation(int64_t v) { return c().setBacklightCompensation(v); }
    void getBacklightCompensation(int64_t* v) { c().getBacklightCompensation(v); }

private:
    LXKAMLOOC(std::shared_ptr<uvcsys::V4l2Device> device, std::vector<uvcsys::PixelFormat> formats);
    // After stopCamera the requests fail as on a camera without a device.
    UVCCameraControl& c() { return *m_control; }
    // S_FMT, then the frame rate: `rate`, or the fastest the format lists.
    // 0, or the errno value of the refused format (it is logged).
    int activate(const uvcsys::PixelFormat& format, const uvcsys::FrameInterval* rate = nullptr);
    // The format to stream a size in: the fastest, then the cheapest to decode.
    const uvcsys::PixelFormat* choose(const QSize& size) const;
    // Capture thread, after the bus refused the stream: the lower steps in
    // turn until one starts. False when none does (or a stop came).
    bool stepDown();
    void notify(Notice notice);
    void takeEvents();
    void captureLoop();
    void dropped(const std::string& reason);
    // Logs the drops not yet logged: now, or once a second has passed since the last line.
    void logDrops(bool now);

    std::shared_ptr<uvcsys::V4l2Device> m_device;
    std::unique_ptr<UVCCameraControl> m_control;
    std::vector<uvcsys::PixelFormat> m_formats;  // the decodable formats, in the device's order
    mutable std::mutex m_activeLock;  // the two below: the walk down the steps changes them
    uvcsys::PixelFormat m_active;
    uvcsys::FrameInterval m_rate;  // as the device took it; 0 when it runs at its own
    FrameCallback m_callback = nullptr;
    BufferCallback m_buffer = nullptr;
    void* m_context = nullptr;
    NoticeCallback m_notice = nullptr;
    void* m_noticeContext = nullptr;
    std::vector<uint8_t> m_rgb;  // capture thread only: frames with no buffer of the receiver's
    std::atomic<int> m_videoW {0};
    std::atomic<int> m_videoH {0};
    std::atomic<int> m_dropped {0};
    std::atomic<int> m_late {0};
    mutable std::mutex m_dropLock;
    std::string m_dropReason;          // under m_dropLock
    int m_unloggedDrops = 0;           // capture thread only
    std::chrono::steady_clock::time_point m_lastDropLog;  // capture thread only
    std::atomic<int> m_error {0};
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

#endif
