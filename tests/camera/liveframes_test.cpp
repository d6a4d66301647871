// Who owns a live frame: the camera pulls each frame into an image that
// nobody else holds and the live page shares it, so a frame that a page or
// anyone else holds is never written again, and a page keeps painting its
// frame after the camera closed or changed its size.
#include "camerafixture.h"

#include "base/maploader.h"
#include "base/textformat.h"
#include "camera/lxcameraframes.h"
#include "testenv.h"
#include "app/lxtabwidget.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

LxPresentWidget* canvasOf(LxVideoView* page)
{
    return page->findChild<LxPresentWidget*>();
}

// 959 x 539: rows of 2877 bytes padded to 2880; a SER file keeps them unpadded.
const QSize kOdd(959, 539);
const qint64 kSerHeader = 178;
const qint64 kSerFrame = 959 * 539 * 3;
const int kSerFrameCountAt = 38;  // the header's count of frames, 32 bits

}  // namespace

// Frames are filled with their number and published; some are held on to,
// as a page, a snapshot or a writer would hold them. Each held frame must
// still read its own number at the end.
TEST(CameraFrames, AHeldFrameIsNeverWrittenAgain)
{
    LxCameraFrames frames;
    EXPECT_EQ(frames.reset(0, 4), nullptr);
    EXPECT_EQ(frames.back(), nullptr) << "no frames of no size";
    // 5 x 3: rows of 15 bytes padded to 16.
    ASSERT_NE(frames.reset(5, 3), nullptr);
    EXPECT_EQ(frames.current().pixel(4, 2), qRgb(0, 0, 0)) << "black before the first frame";

    struct Step {
        bool hold;  // the frame is held from its publishing to the end
        bool pulled;  // false: the pull failed, nothing is published
    };
    const Step steps[] = {{true, true},  {false, true}, {false, false}, {true, true}, {true, true},
                          {false, true}, {true, false}, {false, true},  {true, true}};
    std::vector<QImage> held;
    std::vector<int> heldNumbers;
    int number = 0;
    for (const Step& s : steps) {
        unsigned char* back = frames.back();
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back, frames.current().constBits()) << "never the current frame";
        for (const QImage& image : held)
            EXPECT_NE(back, image.constBits()) << "never a held frame";
        std::memset(back, ++number, 16 * 3);
        if (!s.pulled)
            continue;
        EXPECT_EQ(frames.publish(), back);
        if (s.hold) {
            held.push_back(frames.current());
            heldNumbers.push_back(number);
        }
    }
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i].pixel(4, 2), qRgb(heldNumbers[i], heldNumbers[i], heldNumbers[i])) << "held frame " << i;
    EXPECT_EQ(frames.current().pixel(0, 0), qRgb(number, number, number));

    // Held frames outlive the frames: they are the holders' now.
    frames.clear();
    EXPECT_TRUE(frames.current().isNull());
    EXPECT_EQ(held[0].pixel(0, 0), qRgb(heldNumbers[0], heldNumbers[0], heldNumbers[0]));
}

using LiveFrames = CameraTest;

// The live page shares the camera's frame instead of copying it. While a
// still page is current the live page keeps its frame, and the frames that
// come meanwhile go elsewhere.
TEST_F(LiveFrames, ThePageSharesItsFrameAndTheCameraWritesOthers)
{
    auto cam = open("SC1080C");
    LxVideoView* live = addLiveTab(1920, 1080);
    step(*cam);
    const QImage& picture = canvasOf(live)->image();
    EXPECT_EQ(picture.constBits(), cam->frameData()) << "shared, not copied";
    const QImage shownFrame = picture.copy();

    auto* still = new LxImageView(false, app.tabs());
    app.addPage(still, QString(), 1920, 1080, 0, true);
    for (int i = 0; i < 4; ++i) {
        step(*cam);
        ASSERT_NE(cam->frameData(), picture.constBits());
    }
    EXPECT_EQ(canvasOf(live)->image(), shownFrame) << "the live page's frame was written";
    EXPECT_NE(LxCamera::createImage(cam->frameData(), 1920, 1080, QImage::Format_RGB888), shownFrame)
        << "the stage moves: new frames differ";
}

// A page paints the frame it holds after the camera let go of it: deleted,
// closed, or streaming at another size (the sanitizers catch a freed buffer
// painted).
TEST_F(LiveFrames, APageKeepsPaintingItsFrameAfterTheCameraLetGo)
{
    enum LetGo { Deleted, Closed, Resized };
    for (const LetGo letGo : {Deleted, Closed, Resized}) {
        auto cam = open("SC1080C");
        LxVideoView* live = addLiveTab(1920, 1080);
        step(*cam, 2);
        const QImage shownFrame = canvasOf(live)->image().copy();
        if (letGo == Deleted) {
            cam.reset();
        } else if (letGo == Closed) {
            cam->closeDevice();
        } else {
            cam->onCurPreviewResIndexChanged(1);
            step(*cam, 2);  // frames of the new size are not the page's
        }
        EXPECT_FALSE(canvasOf(live)->grab().isNull());
        EXPECT_EQ(canvasOf(live)->image(), shownFrame) << "case " << letGo;
        app.clearPages();
    }
}

// A recording's frames go to the writer on its own thread, shared; the file
// must hold each frame as the camera made it, in order, even though the
// camera goes on pulling frames while the writer takes them. A writer that
// falls behind lets its oldest waiting frame give way, as designed, and the
// stop counts those: every frame the camera made is in the file or counted.
TEST_F(LiveFrames, ARecordingHoldsEveryFrameAsTheCameraMadeIt)
{
    setSaveRules(1, 1);  // SER: the pixels as they were written
    auto cam = open("SC1080C");
    cam->onCurPreviewResIndexChanged(2);
    ASSERT_EQ(QSize(cam->frameWidth(), cam->frameHeight()), kOdd);
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    std::vector<QImage> made;
    for (int i = 0; i < 5; ++i) {
        step(*cam);
        made.push_back(LxCamera::createImage(cam->frameData(), kOdd.width(), kOdd.height(), QImage::Format_RGB888));
    }
    cam->onRecordVideoClicked(true);
    ASSERT_FALSE(cam->isRecording());
    ASSERT_TRUE(testenv::waitForSignals(stopped));

    QFile file(cam->videoName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(kSerHeader);
    ASSERT_EQ(header.size(), kSerHeader);
    const int written = qFromLittleEndian<qint32>(header.constData() + kSerFrameCountAt);
    ASSERT_GE(written, 1);
    ASSERT_LE(written, static_cast<int>(made.size()));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 0);
    EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordsaved"),
                                                   {cam->videoName(), written, static_cast<int>(made.size()) - written}))
        << "the frames not in the file are those that gave way";
    size_t next = 0;  // the first made frame the file's next frame may be
    for (int i = 0; i < written; ++i) {
        const QByteArray frame = file.read(kSerFrame);
        ASSERT_EQ(frame.size(), kSerFrame);
        const auto sameRows = [&frame](const QImage& image) {
            for (int y = 0; y < kOdd.height(); y += 67)
                if (std::memcmp(frame.constData() + y * kOdd.width() * 3, image.constScanLine(y), kOdd.width() * 3) != 0)
                    return false;
            return true;
        };
        while (next < made.size() && !sameRows(made[next]))
            ++next;
        ASSERT_LT(next, made.size()) << "frame " << i << " of the file is none the camera made after the one before";
        ++next;
    }
}

// A full disk seen by the writer's thread stops the recording through this
// thread, and the stop says that the write failed; the file keeps whole frames.
TEST_F(LiveFrames, AFullDiskStopsARecordingOfLiveFrames)
{
    setSaveRules(1, 1);
    auto cam = open("SC1080C");
    cam->onCurPreviewResIndexChanged(2);
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    const QString name = cam->videoName();
    {
        testenv::FileSizeLimit full(static_cast<rlim_t>(kSerHeader + 2 * kSerFrame));
        ASSERT_TRUE(full.isSet());
        for (int i = 0; i < 200 && cam->isRecording(); ++i) {
            step(*cam);
            QThread::msleep(5);
        }
    }
    EXPECT_FALSE(cam->isRecording());
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 1) << "a failed write";
    EXPECT_EQ(QFileInfo(name).size(), kSerHeader + 2 * kSerFrame);
    step(*cam, 2);
    EXPECT_EQ(stopped.size(), 1) << "nothing more is written or stopped";
}

// Opening the video writer takes a while; meanwhile the window goes on with
// frames (a timer runs then, as a frame would come) and the recording may be
// stopped or the camera closed (the control panel deletes a closed camera
// only from the outermost event loop). A frame shown while the file opens
// goes into no file; a recording stopped then ends as any stop does, once:
// without a frame, it leaves no file and says so.
TEST_F(LiveFrames, TheWindowGoesOnWhileTheVideoFileOpens)
{
    enum Meanwhile { Frame, Stop, Close };
    for (const Meanwhile meanwhile : {Frame, Stop, Close}) {
        SCOPED_TRACE(meanwhile);
        setSaveRules(1, 1);
        auto cam = open("SC1080C");
        cam->onCurPreviewResIndexChanged(2);
        LxVideoView* live = addLiveTab(kOdd.width(), kOdd.height());
        QSignalSpy started(cam.get(), &LxCamera::startedRecVideo);
        QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
        bool ranWhileOpening = false;
        QTimer::singleShot(0, cam.get(), [&] {
            ranWhileOpening = true;
            if (meanwhile == Frame) {
                ASSERT_EQ(sim.usbStep(cam->handle(), 1), 0);
                QCoreApplication::sendPostedEvents();
                EXPECT_EQ(canvasOf(live)->image().constBits(), cam->frameData()) << "the frame is shown";
            } else if (meanwhile == Stop) {
                cam->onRecordVideoClicked(true);
            } else {
                cam->closeDevice();
            }
        });
        clearCalls();
        cam->onRecordVideoClicked(true);
        EXPECT_TRUE(ranWhileOpening);
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0][0].toInt(), 0);
        if (meanwhile == Frame) {
            EXPECT_TRUE(cam->isRecording());
            step(*cam, 2);
            cam->onRecordVideoClicked(true);
            EXPECT_EQ(netCalls().filter(QStringLiteral("WriteVideo")).size(), 2)
                << "the frame shown while the file opened is not in it";
        }
        EXPECT_FALSE(cam->isRecording());
        ASSERT_TRUE(testenv::waitForSignals(stopped));
        ASSERT_EQ(stopped.size(), 1);
        EXPECT_EQ(stopped[0][0].toInt(), meanwhile == Frame ? 0 : 1);
        if (meanwhile != Frame) {
            EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordempty"), {cam->videoName()}));
        }
        EXPECT_EQ(QFileInfo::exists(cam->videoName()), meanwhile == Frame);
        app.clearPages();
    }
}
