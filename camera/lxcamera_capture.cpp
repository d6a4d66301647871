// Capture services of every camera kind: snapshots, quick saves, time-lapse
// with its light timing, recording through the network library's video
// writer, and driving the live composition engines.
#include "lxcamera.h"

#include "base/clock.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "camera/LXLibLoader.h"
#include "camera/camlog.h"
#include "camera/capturehost.h"
#include "picture/imagefile.h"
#include "camera/lxdfc.h"
#include "imagepro/engine/framefmt.h"
#include "imagepro/livestitch/lxprocessor.h"
#include "imagepro/liveedf/edfpro.h"
#include "measure/imagewriter.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

void LxCamera::doImageShow(void* frame, int width, int height)
{
    const QImage& live = m_liveFrames.current();
    if (frame == live.constBits() && QSize(width, height) == live.size())
        LxCaptureHost::current().showLiveFrame(live);
    else
        LxCaptureHost::current().showFrame(frame, width, height);
}

void LxCamera::passLiveFrame(bool stillsFromFrames, bool recordHere)
{
    const int width = m_header.width, height = m_header.height;
    const bool composing = isProcessing();
    if (!composing && recordHere)
        doImageRecord(m_data, width, height);
    doImageShow(m_data, width, height);
    if (autoCapEveryFrame())
        doImageAutoCap();
    if (composing) {
        doImageProcess(m_data, width, height, 8);
        return;
    }
    if (stillsFromFrames) {
        doQuickSave(m_data, width, height);
        doImageSnap(m_data, width, height);
    }
}

void LxCamera::doImageSnap(void* frame, int width, int height)
{
    if (!m_snapPending)
        return;
    m_snapPending = false;
    emit imageCaptured(createImage(frame, width, height, QImage::Format_RGB888));
}

void LxCamera::doQuickSave(void* frame, int width, int height)
{
    if (!m_quickSavePending)
        return;
    m_quickSavePending = false;
    quickSaveFrame(createImage(frame, width, height, QImage::Format_RGB888));
}

namespace {

// Opening a writer takes a while (its encoder starts: about 0.4 s), so it
// opens on a thread of its own while this thread goes on handling frames and
// paints, though no user input, until it is open. Null when it did not open;
// error: the system's reason then (0 for none).
HVexanamVideo openWriterMeanwhileShowing(int width, int height, int fps, const QByteArray& path, int* error)
{
    HVexanamVideo writer = nullptr;
    QEventLoop waiting;
    std::thread opener([&] {
        writer = g_lib->Vexanam_OpenVideo(width, height, fps, 10000000, 100, path.constData(), 0);
        *error = writer ? 0 : errno;
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    opener.join();
    return writer;
}

}  // namespace

void LxCamera::doRecVideo(int width, int height)
{
    if (isRecording()) {
        stopRec();
        return;
    }
    const QString name = nextVideoName();
    if (name.isEmpty()) {
        emit recordStateChanged(false);
        return;
    }
    openRecording(name, QSize(width, height));
}

void LxCamera::openRecording(const QString& name, const QSize& size)
{
    {
        QMutexLocker lock(&m_recordLock);
        m_videoSize = size;
        m_recordStart = currentDateTime();
        m_videoName = name;  // a failing write may stop the recording from the capture thread
        m_recording = true;  // without a writer yet: frames go into no file until it is open
    }
    emit recordStateChanged(true);
    // A writer told 0 frames per second makes no playable file.
    const int fps = qMax(1, qRound(m_avgFps));
    QPointer<LxCamera> self(this);
    int error = 0;
    HVexanamVideo writer = openWriterMeanwhileShowing(size.width(), size.height(), fps, name.toUtf8(), &error);
    if (!self) {
        if (writer)
            g_lib->Vexanam_CloseVideo(writer);  // the camera went while the file opened
        return;
    }
    const bool stopped = !m_recording;  // stopped or closed while the file opened
    if (writer)
        m_videoFile.hold(name);
    {
        QMutexLocker lock(&m_recordLock);
        m_videoWriter = writer;
        m_recording = writer != nullptr;
    }
    if (!writer) {
        logRecordingStartFailure(error);
        emit startedRecVideo(1);
        emit recordStateChanged(false);
        return;
    }
    emit startedRecVideo(0);
    if (stopped)
        stopRec();  // the file is completed, and the stop said, as any stop
}

void LxCamera::stopRec()
{
    if (!m_recording)
        return;
    endRecording();
    emit recordStateChanged(false);
}

// The window goes on at once: the file is completed on the job thread (the
// library's finish waits until the file is on the disk), and the stop is
// said when it is complete. The capture threads meet no writer from now on,
// so they never wait for the disk either.
void LxCamera::endRecording()
{
    // The frames handed over so far go into the file first.
    m_frameWriter.stop();
    HVexanamVideo writer = nullptr;
    {
        QMutexLocker lock(&m_recordLock);
        m_recording = false;
        std::swap(writer, m_videoWriter);
    }
    if (!writer)
        return;
    finishRecording([writer, name = m_videoName] {
        RecordingEnd end;
        // The file is completed first: the stop says what it then holds.
        const VXRESULT finished = g_lib->Vexanam_FinishVideo(writer, &end.written, &end.dropped);
        const int error = errno;
        g_lib->Vexanam_CloseVideo(writer);
        end.counted = finished != VX_E_NOTIMPL;
        end.failed = end.counted && finished != VX_S_OK;
        if (end.failed)
            logRecordingFailure(name, end.written, error);
        return end;
    });
}

LxCamera::Finishing::Finishing(const QString& name, RecordedFile&& file, Completion complete)
    : name(name)
    , file(std::move(file))
    , complete(std::move(complete))
{
}

void LxCamera::finishRecording(Completion complete)
{
    m_finishing.push_back(std::make_unique<Finishing>(m_videoName, std::move(m_videoFile), std::move(complete)));
    Finishing* job = m_finishing.back().get();
    postJob(
        [job] {
            job->end = job->complete();
            job->place = job->file.placeNow();
            job->file.release();
        },
        [this, job] { recordingFinished(job); });
}

// Jobs end in order, so the first listed is the one done.
void LxCamera::recordingFinished(Finishing* job)
{
    const std::unique_ptr<Finishing> done = std::move(m_finishing.front());
    m_finishing.pop_front();
    Q_ASSERT(done.get() == job);
    tellRecordingStopped(done->end, done->place, done->name);
}

void LxCamera::postJob(std::function<void()> job, std::function<void()> followUp)
{
    m_jobs.post(std::move(job), [this, followUp = std::move(followUp)] {
        if (followUp)
            followUp();
        if (m_jobs.pending())
            return;
        onJobsDone();
        // What runs once the jobs are done may post another.
        if (!m_jobs.pending())
            emit jobsDone();
    });
}

void LxCamera::finishJobs()
{
    m_jobs.finishAll();
}

void LxCamera::logRecordingStartFailure(int error) const
{
    qCWarning(lcCamera, "cannot record %s: %s", qUtf8Printable(m_videoName),
              error ? std::strerror(error) : "the video writer refused it");
}

void LxCamera::logRecordingFailure(const QString& name, unsigned frames, int error)
{
    qCWarning(lcCamera, "recording %s stopped after %u frames: %s", qUtf8Printable(name), frames,
              videoWriteFailure(error));
}

void LxCamera::emitRecordingStopped(const RecordingEnd& end)
{
    const RecordedFile::Place place = m_videoFile.placeNow();
    m_videoFile.release();
    tellRecordingStopped(end, place, m_videoName);
}

void LxCamera::tellRecordingStopped(const RecordingEnd& end, const RecordedFile::Place& place, const QString& made)
{
    if (end.counted && end.written == 0) {
        // The writer leaves no file without a frame. A failed write has the general message.
        if (!end.failed)
            qCInfo(lcCamera, "recording %s got no frame: no file was made", qUtf8Printable(made));
        emit stopedRecVideo(1, end.failed ? QString() : formatText(g_ml->value("ids_recordempty"), {made}));
        return;
    }
    // A file removed while it was written (or whose folder was) is gone with
    // it, however well its writing went; a moved one is told at its new place.
    if (place.path.isEmpty() && !place.unnamed) {
        qCWarning(lcCamera, "recording %s is lost: the file or its folder was removed", qUtf8Printable(made));
        emit stopedRecVideo(1, formatText(g_ml->value("ids_recordlost"), {made}));
        return;
    }
    // Removed under its own name but linked elsewhere, it is whole under a
    // name the system does not tell: the name it was made with says so.
    QString name = place.path;
    if (place.unnamed) {
        qCInfo(lcCamera, "recording %s is kept only under another name", qUtf8Printable(made));
        name = formatText(g_ml->value("ids_recordelsewhere"), {made});
    } else if (name != made) {
        qCInfo(lcCamera, "recording %s was moved to %s", qUtf8Printable(made), qUtf8Printable(name));
    }
    QString info;
    if (end.counted)
        info = formatText(g_ml->value(end.failed ? "ids_recordwritefail" : "ids_recordsaved"),
                          {name, static_cast<int>(end.written), static_cast<int>(end.dropped)});
    else if (!end.failed)
        info = name;  // a writer that does not count says only where the file is
    emit stopedRecVideo(end.failed ? 1 : 0, info);
}

// Writes one image under the next name of the save rules: FITS as it is,
// anything else with the live page's watermark and its shapes, stored in
// the file or burned in as the layer mode says.
void LxCamera::quickSaveFrame(QImage image)
{
    LxCaptureHost& host = LxCaptureHost::current();
    ImageMarkup markup;
    if (!host.quickSaveMarkup(&markup))
        return;
    const QString name = host.nextFileName(false);
    if (name.isEmpty())
        return;
    const int preview = static_cast<int>(m_curParam[PARAM_PREVIEW_RES].value);
    const int snap = static_cast<int>(m_curParam[PARAM_SNAP_RES].value);
    if (preview != snap) {
        // A still of another size carries no shapes, only its own resolution:
        // the same field over its own number of pixels.
        markup.measures = nullptr;
        markup.storeShapes = true;
        markup.resolution = stillResolution(markup.resolution, image.width());
    }
    markup.fitsKeys = captureKeys();
    // A quick save has no dialog of its own: the status bar says what became of it.
    const ImageWriteResult written = writeImage(image, name, markup);
    host.showStatus(written.written ? quickSaveText(name) : frameWriteFailureText(name, written.reason));
}

FitsKeys LxCamera::captureKeys() const
{
    const stParam& exposure = frameExposure();
    return fitsCaptureKeys(currentDateTime(), exposure.supported ? exposure.value / 1e6 : -1.0, modelName());
}

// The host has warned already when no name could be made.
QString LxCamera::nextVideoName()
{
    return LxCaptureHost::current().nextFileName(true);
}

QString LxCamera::videoName()
{
    return m_videoName;
}

void LxCamera::beginDeviceRecording(const QString& fileName)
{
    m_videoFile.hold(fileName);
    QMutexLocker lock(&m_recordLock);
    m_recordStart = currentDateTime();
    m_videoName = fileName;
    m_recording = true;
}

bool LxCamera::writeFrame(const void* frame, const QSize& size, unsigned ms)
{
    QMutexLocker lock(&m_recordLock);
    if (!m_recording || !m_videoWriter || size != m_videoSize)
        return true;
    return g_lib->Vexanam_WriteVideo(m_videoWriter, frame, ms) == VX_S_OK;
}

void LxCamera::recordFrame(const void* frame, int width, int height)
{
    const unsigned ms = static_cast<unsigned>(m_frameClock.elapsed());
    // The file takes no more frames (a full disk): the recording stops and
    // says what the file kept.
    if (!writeFrame(frame, QSize(width, height), ms))
        stopRecAfterFailure();
}

void LxCamera::doImageRecord(void* frame, int width, int height)
{
    const unsigned ms = static_cast<unsigned>(m_frameClock.elapsed());
    const QImage& live = m_liveFrames.current();
    if (frame != live.constBits() || QSize(width, height) != live.size()) {
        recordFrame(frame, width, height);
        return;
    }
    if (!m_recording || !m_videoWriter)
        return;  // not recording, or the device records by itself
    m_frameWriter.start([this](const QImage& image, unsigned at) { return writeFrame(image.constBits(), image.size(), at); },
                        [this] { stopRecAfterFailure(); });
    m_frameWriter.post(live, ms);
}

// On the GUI thread the stop comes at once. Another thread (the writer's, a
// capture thread) has it made on the GUI thread, which ends the writer's
// thread first; queued calls to a camera that is gone are dropped, and a stop
// that comes after the user started the next recording leaves that alone.
void LxCamera::stopRecAfterFailure()
{
    if (QThread::currentThread() == thread()) {
        stopRec();
        return;
    }
    HVexanamVideo failed = nullptr;
    {
        QMutexLocker lock(&m_recordLock);
        failed = m_videoWriter;
    }
    QMetaObject::invokeMethod(
        this,
        [this, failed] {
            if (failed && m_videoWriter == failed)
                stopRec();
        },
        Qt::QueuedConnection);
}

void LxCamera::enableAutoCapture(bool on)
{
    m_autoCapture = on;
    if (!on) {
        delete m_lightTimer;
        m_lightTimer = nullptr;
        delete m_autoCapTimer;
        m_autoCapTimer = nullptr;
        return;
    }
    m_autoCapCount = 0;
    m_autoCapElapsed = 0;
    const TimeLapsePlan plan = LxCaptureHost::current().timeLapse();
    if (plan.interval <= 0 || m_autoCapTimer)
        return;
    if (plan.lightLead > 0)
        QTimer::singleShot(qMax(0, static_cast<int>((plan.interval - plan.lightLead) * 1000)), this,
                           &LxCamera::setupLightTimer);
    m_autoCapTimer = startRepeating(plan.interval, &LxCamera::doImageAutoCap);
}

void LxCamera::doImageAutoCap()
{
    if (!m_autoCapture)
        return;
    const int step = m_autoCapTimer ? m_autoCapTimer->interval() / 1000 : 0;
    const TimeLapsePlan plan = LxCaptureHost::current().timeLapse();
    const int count = plan.count;
    const int total = plan.totalTime;
    const bool capture = (total > 0 && m_autoCapElapsed < total - step) || (count > 0 && m_autoCapCount < count)
                         || (count <= 0 && total <= 0);
    if (!capture) {
        emit imageAutoCaptured(QImage());
        return;
    }
    ++m_autoCapCount;
    m_autoCapElapsed += step;
    emit imageAutoCaptured(createImage(m_data, m_header.width, m_header.height, QImage::Format_RGB888));
    if ((count > 0 && m_autoCapCount >= count) || (total > 0 && m_autoCapElapsed >= total - step))
        emit imageAutoCaptured(QImage());
}

// The light goes on the compensation time before each capture and off as long after it.
void LxCamera::setupLightTimer()
{
    const TimeLapsePlan plan = LxCaptureHost::current().timeLapse();
    if (m_autoCapture) {
        setLightStatus(true);
        switchLightOffLater(plan.lightLead);
    }
    if (plan.interval <= 0 || m_lightTimer)
        return;
    m_lightTimer = startRepeating(plan.interval, &LxCamera::startLight);
}

QTimer* LxCamera::startRepeating(double seconds, void (LxCamera::*slot)())
{
    auto* timer = new QTimer(this);
    timer->setInterval(static_cast<int>(seconds * 1000));
    connect(timer, &QTimer::timeout, this, slot);
    timer->start();
    return timer;
}

void LxCamera::startLight()
{
    if (!m_autoCapture)
        return;
    setLightStatus(true);
    switchLightOffLater(LxCaptureHost::current().timeLapse().lightLead);
}

void LxCamera::switchLightOffLater(int seconds)
{
    QTimer::singleShot(qMax(0, seconds) * 2000, this, [this] {
        if (m_autoCapture)
            setLightStatus(false);
    });
}

void LxCamera::doProcess(eAdvMode mode)
{
    if (isProcessing()) {
        stopProcess();
        return;
    }
    const int width = m_header.width, height = m_header.height;
    if (width <= 0 || height <= 0)
        return;  // no frames to compose
    LxCaptureHost& host = LxCaptureHost::current();
    if (mode == ADV_EDF) {
        if (!host.openEdfPage(width, height))
            return;
        m_edf = new CEdfPro(EDF_METHOD_PYRAMID_MAX, &LxCamera::edfCallback, &LxCamera::edfEventCallback, this,
                            eFmtRgb24);
        m_processSize = QSize(width, height);
        m_edf->startProcess();
    } else if (mode == ADV_STITCH) {
        // The page shows the engine's canvas, so the engine comes first.
        m_stitch = new CLxProcessor(width, height, 8LL * width, 8LL * height, &LxCamera::stitchCallback,
                                    &LxCamera::stitchEventCallback, this, eFmtRgb24);
        if (!host.openStitchPage(8 * width, 8 * height, m_stitch)) {
            releaseEngines();
            return;
        }
        m_processSize = QSize(width, height);
        m_stitch->startProcess();
    } else {
        return;
    }
    emit sendEvent(EVENT_AUTOEXP, 0);
}

void LxCamera::stopProcess()
{
    // The page ends its work while the engine still exists.
    LxCaptureHost::current().endProcessing();
    releaseEngines();
    if (m_dfc) {
        emit sendEvent(EVENT_DFC_DROPPED, 0);
        delete m_dfc;
        m_dfc = nullptr;
    }
}

void LxCamera::doProcessError()
{
    const char* text = m_edf ? "ids_errgeneric" : "ids_stitchfail";
    LxCaptureHost& host = LxCaptureHost::current();
    host.tell(g_ml->value(text));
    host.resetCompositionButtons(true);
    stopProcess();
}

bool LxCamera::isProcessing() const
{
    return m_stitch || m_edf;
}

void LxCamera::doImageProcess(void* frame, int width, int height, int bits)
{
    // An engine runs on the frame size it started with.
    if (QSize(width, height) != m_processSize)
        return;
    if (m_stitch)
        m_stitch->pushBack(frame, width, height, bits, 0);
    else if (m_edf)
        m_edf->pushBack(frame, width, height, bits, 0);
}

void LxCamera::releaseEngines()
{
    delete m_stitch;
    m_stitch = nullptr;
    delete m_edf;
    m_edf = nullptr;
    std::free(m_edfResult);
    m_edfResult = nullptr;
    m_edfResultBytes = 0;
}

void LxCamera::stitchCallback(void* context, void* outData, int, int outW, int outH, int curW, int curH, int,
                              int posX, int posY, eImageproStitchQuality quality, float sharpness, bool updated,
                              bool sizeChanged)
{
    emit static_cast<LxCamera*>(context)->showStitchImage(outData, outW, outH, curW, curH, posX, posY, quality,
                                                          sharpness, updated, sizeChanged);
}

void LxCamera::stitchEventCallback(void* context, eImageproStitchEvent event)
{
    emit static_cast<LxCamera*>(context)->doStitchEvent(event);
}

void LxCamera::edfCallback(void* context, int result, void* outData, int stride, int outW, int outH, int outType)
{
    if (context)
        emit static_cast<LxCamera*>(context)->showEdfImage(result, outData, stride, outW, outH, outType);
}

void LxCamera::edfEventCallback(void* context, eImageproEdfEvent event)
{
    emit static_cast<LxCamera*>(context)->doEdfEvent(event);
}

void LxCamera::onShowStitchImage(void* data, int outW, int outH, int curW, int curH, int posX, int posY, int quality,
                                 float sharpness, bool updated, bool sizeChanged)
{
    if (!data) {
        stopProcess();
        return;
    }
    if (m_stitch)
        LxCaptureHost::current().presentStitch(data, outW, outH, curW, curH, posX, posY, quality, sharpness, updated,
                                               sizeChanged);
}

void LxCamera::onDoStitchEvent(int event)
{
    if (event == eStitchError || event == eStitchNoMemory || event == eStitchGrowFailed)
        qCWarning(lcCamera, "stitching engine: error event %d", event);
    LxCaptureHost& host = LxCaptureHost::current();
    if (!m_stitch || !host.composing(ADV_STITCH))
        return;
    switch (event) {
    case eStitchError:
    case eStitchNoMemory:
        doProcessError();
        break;
    case eStitchGrowing:
        host.showExpandNotice(true);
        break;
    case eStitchGrowFailed:
    case eStitchGrown:
        host.showExpandNotice(false);
        break;
    default:
        break;
    }
}

void LxCamera::onShowEdfImage(int, void*, int, int outW, int outH, int)
{
    if (!m_edf)
        return;
    if (!readEdfResult(outW, outH)) {
        stopProcess();
        return;
    }
    LxCaptureHost::current().presentEdfResult(m_edfResult, outW, outH);
}

void LxCamera::onDoEdfEvent(int event)
{
    if (event == EDF_EVENT_ERROR || event == EDF_EVENT_OUT_OF_MEMORY)
        qCWarning(lcCamera, "depth-of-field engine: error event %d", event);
    if (m_edf && LxCaptureHost::current().composing(ADV_EDF) &&
        (event == EDF_EVENT_ERROR || event == EDF_EVENT_OUT_OF_MEMORY))
        doProcessError();
}

// The engine's result has unpadded rows; the pages take rows padded to 4 bytes.
bool LxCamera::readEdfResult(int width, int height)
{
    const int rowBytes = width * 3, stride = paddedStride(width, 24);
    const size_t bytes = static_cast<size_t>(frameBytes(width, height));
    if (bytes > m_edfResultBytes) {
        void* grown = std::realloc(m_edfResult, bytes);
        if (!grown)
            return false;
        m_edfResult = static_cast<unsigned char*>(grown);
        m_edfResultBytes = bytes;
    }
    m_edf->readData(m_edfResult, rowBytes);
    for (int y = height - 1; y > 0 && stride != rowBytes; --y)
        std::memmove(m_edfResult + static_cast<size_t>(y) * stride, m_edfResult + static_cast<size_t>(y) * rowBytes,
                     static_cast<size_t>(rowBytes));
    return true;
}

