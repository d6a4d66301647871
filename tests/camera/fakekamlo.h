// A UVC driver for the adapter's own logic: it keeps what it is told, answers
// from a description a test fills, writes every setting it receives into a log
// ("setGain 20") and sends frames of its present size from a thread of its
// own, as the capture thread does. The enumerator beside it makes one such
// driver per opening.
#ifndef KELVRIX_TESTS_FAKEKAMLO_H
#define KELVRIX_TESTS_FAKEKAMLO_H

#include "camera/uvc/lxkamlo.h"
#include "camera/uvc/lxkamlocamera.h"

#include <QStringList>

#include <atomic>
#include <set>
#include <vector>

struct FakeKamloKind {
    int type = 3;
    bool xu = false;
    std::set<eKamloSetting> unreachable;
    bool autoExposure = true;
    bool autoWhiteBalance = true;
    bool flipH = true;  // the device flips itself
    bool flipV = true;
    bool starts = true;
    QList<QSize> sizes {{1920, 1080}, {1280, 720}};
    long expMin = 100, expMax = 1000000, expDef = 5000;
    ePower power = POWER_AC50;
};

class FakeKamlo : public LxKAMLO {
public:
    explicit FakeKamlo(const FakeKamloKind& kind) : m_kind(kind) {}

    // Calls received, settings with their values; GUI thread.
    QStringList log;
    // What the device reads back (the monitor's automatic values).
    long exposure = 5000, gain = 20, colorTemp = 6500, wbRed = 31, wbGreen = 32, wbBlue = 33;
    QRect expRoi;

    // Capture thread: one frame of the present size, every pixel (x, y) made
    // by fill, written into the frame target's buffer as the driver decodes
    // (into one of its own when the target gives none, or when ownBuffer).
    template <typename Fill>
    void sendFrame(Fill fill, bool ownBuffer = false)
    {
        const QSize size = getResolution();
        const int stride = (size.width() * 24 + 31) / 32 * 4;
        std::vector<unsigned char> own;
        unsigned char* data = ownBuffer ? nullptr : bufferCallback(this, size.width(), size.height());
        if (!data) {
            own.resize(static_cast<size_t>(stride) * size.height());
            data = own.data();
        }
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                fill(x, y, &data[static_cast<size_t>(y) * stride + 3 * x]);
        emit imageCome(data, size.width(), size.height());
    }

    bool startKAMLOCamera() override;
    void stopKAMLOCamera() override { log << "stop"; }
    QList<QSize> getSupportResolution() override { return m_kind.sizes; }
    void setPreviewResolution(int index) override;
    QSize getResolution() override { return m_kind.sizes.value(m_index); }
    bool isAutoExposureSupport() override { return m_kind.autoExposure; }
    void setAutoExposure(bool on) override { put("setAutoExposure", on); }
    bool isBacklightCompensationSupport() override { return false; }
    void setBacklightCompensation() override {}
    void getDefaultTarget(long* mn, long* mx, long* def) override { range(mn, mx, def, 10); }
    void setTarget(long v) override { put("setTarget", v); }
    long getExposureTime() override { return exposure; }
    void setExpROI(const QRect& r) override;
    QRect getExpROI() override { return expRoi; }
    long getGain() override { return gain; }
    void getDefaultExposureTime(long* mn, long* mx, long* def) override;
    void setExposureTime(long v) override { put("setExposureTime", v); }
    void getDefaultGain(long* mn, long* mx, long* def) override { range(mn, mx, def, 20); }
    void setGain(long v) override { put("setGain", v); }
    bool isWBSupp() override { return m_kind.autoWhiteBalance; }
    void setWBMode(eWBMode m) override { put("setWBMode", m); }
    void setAWBOnePush() override { log << "setAWBOnePush"; }
    void getDefaultWBRed(long* mn, long* mx, long* def) override { range(mn, mx, def, 31); }
    void setWBRed(long v) override { put("setWBRed", v); }
    long getWBRed() override { return wbRed; }
    void getDefaultWBGreen(long* mn, long* mx, long* def) override { range(mn, mx, def, 32); }
    void setWBGreen(long v) override { put("setWBGreen", v); }
    long getWBGreen() override { return wbGreen; }
    void getDefaultWBBlue(long* mn, long* mx, long* def) override { range(mn, mx, def, 33); }
    void setWBBlue(long v) override { put("setWBBlue", v); }
    long getWBBlue() override { return wbBlue; }
    bool isAutoWhiteBalanceSupport() override { return m_kind.autoWhiteBalance; }
    void setAutoWhiteBalance(int v) override { put("setAutoWhiteBalance", v); }
    void getDefaultColorTempture(long* mn, long* mx, long* def) override;
    void setColorTempture(long v) override { put("setColorTempture", v); }
    long getColorTempture() override;
    void setROI(const QRectF& r) override;
    void getDefaultHue(long* mn, long* mx, long* def) override { range(mn, mx, def, 40); }
    void setHue(long v) override { put("setHue", v); }
    void getDefaultSaturation(long* mn, long* mx, long* def) override { range(mn, mx, def, 41); }
    void setSaturation(long v) override { put("setSaturation", v); }
    void getDefaultBrightness(long* mn, long* mx, long* def) override { range(mn, mx, def, 42); }
    void setBrightness(long v) override { put("setBrightness", v); }
    void getDefaultContrast(long* mn, long* mx, long* def) override { range(mn, mx, def, 43); }
    void setContrast(long v) override { put("setContrast", v); }
    void getDefaultGamma(long* mn, long* mx, long* def) override { range(mn, mx, def, 44); }
    void setGamma(long v) override { put("setGamma", v); }
    ePower getPowerFrequency() override { return m_kind.power; }
    // The device keeps what it was given.
    void setPowerFrequency(ePower p) override
    {
        put("setPowerFrequency", p);
        m_kind.power = p;
    }
    void setColorMode(eColor m) override { put("setColorMode", m); }
    bool isSupportFlip(eFlip f) override { return f == FLIP_HORIZONTAL ? m_kind.flipH : m_kind.flipV; }
    void setFlipMode(eFlip f, int on) override { put(f == FLIP_HORIZONTAL ? "setFlipH" : "setFlipV", on); }
    void getDefaultSharpness(long* mn, long* mx, long* def) override { range(mn, mx, def, 45); }
    void setSharpness(long v) override { put("setSharpness", v); }
    void getDefaultDenoise(long* mn, long* mx, long* def) override { range(mn, mx, def, 46); }
    void setDenoise(long v) override { put("setDenoise", v); }
    int deviceType() const override { return m_kind.type; }
    bool hasXuModel() const override { return m_kind.xu; }
    bool isReachable(eKamloSetting s) const override { return m_kind.unreachable.count(s) == 0; }

private:
    void put(const char* call, long value);
    // Every plain range is 0 to 200 with the given default.
    static void range(long* mn, long* mx, long* def, long value);

    FakeKamloKind m_kind;
    std::atomic<int> m_index {0};
};

class FakeKamloMaker : public LXKAMLOCAMERA {
public:
    QVector<tagLXKAMLODev> enumKAMLODevice() override { return {}; }
    // A new driver of that kind; `asked` keeps "id node".
    LxKAMLO* createKAMLOCamera(const QString& id, const QString& node) override;

    FakeKamloKind kind;
    bool makes = true;
    QStringList asked;
    FakeKamlo* last = nullptr;  // the driver made last (the camera owns it)
};

#endif
