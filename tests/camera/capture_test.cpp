// What reaches the tab pages and files: live frames on the current page,
// quick saves under the save rules, recordings as they play, and the
// composition pages and engines.
#include "camerafixture.h"
#include "emptyrecording.h"
#include "helddisk.h"
#include "testenv.h"
#include "videoprobe.h"

#include "picture/cfits.h"
#include "base/lxmessagebox.h"
#include "app/lxtabwidget.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "imagepro/engine/framefmt.h"
#include "views/lxedfview.h"
#include "views/lxstitchview.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The picture a page's canvas shows.
QImage shown(QWidget* page)
{
    auto* canvas = page->findChild<LxPresentWidget*>();
    return canvas ? canvas->image() : QImage();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A camera of no kind whose frames a test paints and hands to the engines.
class BareCamera : public LxCamera {
public:
    using LxCamera::allocFrame;
    unsigned char* frame() { return m_data; }
};

// Starts a recording on the bare camera, at 64 x 48, and hands it three frames.
void recordThreeFrames(BareCamera& cam)
{
    ASSERT_TRUE(cam.allocFrame(64, 48, true));
    cam.doRecVideo(64, 48);
    ASSERT_TRUE(cam.isRecording());
    for (int i = 0; i < 3; ++i)
        cam.doImageRecord(cam.frame(), 64, 48);
}

// Mean absolute difference of two pictures of one size and format.
double difference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x)
            sum += std::abs(p[x] - q[x]);
    }
    return sum / (a.width() * 3.0 * a.height());
}

}  // namespace

using Capture = CameraTest;

// A colour USB camera at 959 x 539 recording into an MP4 file.
class Recording : public CameraTest {
protected:
    std::unique_ptr<LxUCamera> startRecording()
    {
        setSaveRules(1, 0);
        auto cam = open("SC1080C");
        cam->onCurPreviewResIndexChanged(2);
        stopped = std::make_unique<QSignalSpy>(cam.get(), &LxCamera::stopedRecVideo);
        cam->onRecordVideoClicked(true);
        return cam;
    }
    std::unique_ptr<QSignalSpy> stopped;  // the camera's stops
};

TEST_F(Capture, LiveFramesGoToTheCurrentPageUnlessItHoldsAStill)
{
    auto cam = open("SC1080C");
    LxVideoView* live = addLiveTab(1920, 1080);
    step(*cam);
    const QImage frame = LxCamera::createImage(cam->frameData(), 1920, 1080, QImage::Format_RGB888);
    EXPECT_EQ(shown(live), frame);

    auto* still = new LxImageView(false, app.tabs());
    app.addPage(still, QString(), 1920, 1080, 0, true);
    const QImage before = shown(still);
    step(*cam);
    EXPECT_EQ(shown(still), before);
}

struct QuickSaveRow {
    int imageType;  // 0 jpg, 1 png, 2 tif, 3 fits
    bool layer;
};

class QuickSave : public CameraTest, public ::testing::WithParamInterface<QuickSaveRow> {};

TEST_P(QuickSave, WritesTheNamedFileWithWatermarkAndShapes)
{
    const QuickSaveRow row = GetParam();
    const QString folder = setSaveRules(row.imageType, 0);
    app.layer = row.layer;
    auto cam = open("SC1080C");
    LxVideoView* live = addLiveTab(1920, 1080);
    live->setWatermark(QStringLiteral("Kelvrix watermark"));
    LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
    line->setPt(0, QPointF(100, 500));
    line->setPt(1, QPointF(1800, 500));
    line->m_penWidth = 9;
    line->m_color = Qt::red;
    live->getMManager()->addExifShapes({line});

    cam->enableQuickSave(true);
    step(*cam);
    const QImage frame = LxCamera::createImage(cam->frameData(), 1920, 1080, QImage::Format_RGB888);
    const QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 1);
    const QString path = folder + "/" + files[0];
    const char* const suffixes[] = {".jpg", ".png", ".tif", ".fits"};
    EXPECT_TRUE(path.endsWith(QLatin1String(suffixes[row.imageType])));
    EXPECT_EQ(live->getMManager()->getShapeListRef().size(), 1) << "the live shapes stay";

    if (row.imageType == 3) {
        int32_t w = 0, h = 0, channels = 0, bitpix = 0;
        void* data = CFits::io().read(path.toUtf8().constData(), w, h, channels, bitpix);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(QSize(w, h), QSize(1920, 1080));
        EXPECT_EQ(channels, 3);
        EXPECT_EQ(bitpix, 8);
        std::free(data);
        return;
    }
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(saved.size(), QSize(1920, 1080));
    double resolution = 0;
    const QList<LxShape*> stored = LxExiv2Manager::sharedInstance()->load(path, resolution);
    EXPECT_EQ(stored.size(), row.layer ? 1 : 0);
    qDeleteAll(stored);
    // The watermark sits in the lower right corner; a burned line is red.
    EXPECT_GT(difference(saved.copy(1500, 1000, 400, 60), frame.copy(1500, 1000, 400, 60)), 1.0);
    const QColor onLine = saved.pixelColor(900, 500);
    if (row.layer)
        EXPECT_LT(std::abs(onLine.red() - frame.pixelColor(900, 500).red()), 30);
    else
        EXPECT_GT(onLine.red() - onLine.green(), 150);
}

INSTANTIATE_TEST_SUITE_P(Rules, QuickSave,
                         ::testing::Values(QuickSaveRow {1, false}, QuickSaveRow {1, true}, QuickSaveRow {0, false},
                                           QuickSaveRow {2, true}, QuickSaveRow {3, false}));

TEST_F(Capture, QuickSaveWritesNothingWhileAStillIsCurrent)
{
    const QString folder = setSaveRules(1, 0);
    auto cam = open("SC1080C");
    addLiveTab(1920, 1080);
    app.addPage(new LxImageView(false, app.tabs()), QString(), 64, 48, 0, true);
    cam->enableQuickSave(true);
    step(*cam, 2);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(Capture, AStillAtAnotherResolutionKeepsItsOwnResolutionAndNoShapes)
{
    const QString folder = setSaveRules(1, 0);
    app.calibration = 1000.0;
    app.layer = true;
    auto cam = open("SC1080C");
    LxVideoView* live = addLiveTab(1920, 1080);
    LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
    line->setPt(0, QPointF(10, 10));
    line->setPt(1, QPointF(500, 10));
    live->getMManager()->addExifShapes({line});
    cam->onCurSnapResIndexChanged(1);
    cam->enableQuickSave(true);
    step(*cam, 2);
    const QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 1);
    const QString path = folder + "/" + files[0];
    EXPECT_EQ(QImage(path).size(), QSize(1280, 720));
    double resolution = 0;
    const QList<LxShape*> stored = LxExiv2Manager::sharedInstance()->load(path, resolution);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_NEAR(resolution, 1000.0 * 1280 / 1920, 1e-6) << "fewer pixels over the same field";
}

// A recording begun right after the camera opened, before any frame rate was
// known, and one that lost frames on the way (the long gaps) play for the
// time they took: each frame at the time it came, within one frame period
// (100 ms here). A writer that falls behind (a loaded machine) lets a waiting
// frame give way and counts it; the frames the file keeps keep their times.
TEST_F(Recording, PlaysForTheTimeItTook)
{
    auto cam = startRecording();
    ASSERT_TRUE(cam->isRecording());
    const int gaps[] = {0, 100, 100, 300, 100, 100, 500, 100};  // ms before each frame
    for (const int gap : gaps) {
        QTest::qWait(gap);
        step(*cam);
    }
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(testenv::waitForSignals(*stopped));
    ASSERT_EQ(stopped->size(), 1);
    EXPECT_EQ(stopped->at(0)[0].toInt(), 0);
    // The times the camera gave its frames, as it handed them to the writer:
    // the file must play them, counted from the first it keeps.
    QStringList written = netCalls().filter(QRegularExpression(QStringLiteral("^WriteVideo ")));
    ASSERT_GE(written.size(), static_cast<int>(std::size(gaps)));
    written = written.mid(written.size() - static_cast<int>(std::size(gaps)));
    std::vector<double> taken;
    for (const QString& line : written)
        taken.push_back(line.section(QLatin1Char(' '), 1, 1).toDouble());
    const PlayedVideo played = playVideo(cam->videoName().toStdString());
    const int kept = played.frames();
    ASSERT_GE(kept, 2) << "the writer keeps the frames waiting when it stops";
    EXPECT_EQ(stopped->at(0)[1].toString(), formatText(g_ml->value("ids_recordsaved"),
                                                       {cam->videoName(), kept, static_cast<int>(taken.size()) - kept}))
        << "the frames the file lacks gave way";
    // The frames kept, in order: the first kept one any that may have been,
    // each later one the next whose time plays.
    std::vector<double> keptTaken;
    for (size_t first = 0; first + kept <= taken.size() && static_cast<int>(keptTaken.size()) < kept; ++first) {
        keptTaken = {taken[first]};
        for (size_t i = first + 1; i < taken.size() && static_cast<int>(keptTaken.size()) < kept; ++i)
            if (std::abs(played.times[keptTaken.size()] - (taken[i] - taken[first])) <= 1.0)
                keptTaken.push_back(taken[i]);
    }
    ASSERT_EQ(static_cast<int>(keptTaken.size()), kept) << "a frame plays at no time a frame came";
    // The last frame lasts as long as the one before it.
    const double last = keptTaken.back() - keptTaken.front();
    EXPECT_NEAR(played.lengthMs, last + (keptTaken[kept - 1] - keptTaken[kept - 2]), 1.0);
    // The waits between the frames show in their times, whatever the load.
    EXPECT_GE(taken[3] - taken[2], 300.0);
    EXPECT_GE(taken[6] - taken[5], 500.0);
}

// Another program fills the disk while the camera records: the recording
// stops, and what the message counts is what the file plays, once it is
// completed. One fragment (a second) is on the disk before the disk fills.
TEST_F(Recording, CutByAFullDiskSaysWhatItsFilePlays)
{
    auto cam = startRecording();
    ASSERT_TRUE(cam->isRecording());
    const QString name = cam->videoName();
    const qint64 header = QFileInfo(name).size();
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(100);
        step(*cam);
    }
    ASSERT_TRUE(testenv::handleUntil([&] { return QFileInfo(name).size() > header; })) << "a fragment on the disk";
    {
        testenv::FileSizeLimit full(static_cast<rlim_t>(QFileInfo(name).size() + 512));
        ASSERT_TRUE(full.isSet());
        ASSERT_TRUE(testenv::handleUntil([&] {
            QTest::qWait(100);
            step(*cam);
            return !cam->isRecording();
        }));
    }
    ASSERT_TRUE(testenv::waitForSignals(*stopped));
    ASSERT_EQ(stopped->size(), 1);
    EXPECT_EQ(stopped->at(0)[0].toInt(), 1) << "a failed write";
    const PlayedVideo played = playVideo(name.toStdString());
    ASSERT_TRUE(played.opened);
    EXPECT_GT(played.frames(), 0) << "the fragment on the disk plays";
    const QString info = stopped->at(0)[1].toString();
    bool counted = false;
    for (int dropped = 0; dropped < 100 && !counted; ++dropped)
        counted = info == formatText(g_ml->value("ids_recordwritefail"), {name, played.frames(), dropped});
    EXPECT_TRUE(counted) << info.toStdString() << " for " << played.frames() << " frames";
}

// A recording stopped before the camera sent a frame (at once, or a camera
// plugged in again whose frames have not come back yet).
TEST_F(Capture, ARecordingWithoutAFrameLeavesNoFileAndSaysSo)
{
    setSaveRules(1, 0);
    auto cam = open("SC1080C");
    expectNoFileFromARecordingWithoutAFrame(*cam);
}

// The stop follows the recording's file, not its name: moved while it was
// recorded (alone or with its folder), the video is saved at its new place;
// removed, or its folder removed, it is lost, even when another file has
// taken its name since. Linked under another name and then removed under its
// own, it lives on: under the link's name when that is in its folder, else
// under a name nothing tells, which the stop says (never the system's
// " (deleted)" name of a path that holds nothing).
TEST_F(Recording, IsLostOnlyWhenItsFileWasRemoved)
{
    enum Change { FolderRemoved, FileReplaced, FileMoved, FolderMoved, LinkedBeside, LinkedElsewhere };
    const struct {
        const char* what;
        Change change;
    } rows[] = {{"folder removed", FolderRemoved}, {"file replaced", FileReplaced}, {"file moved", FileMoved},
                {"folder moved", FolderMoved},     {"linked beside", LinkedBeside},  {"linked elsewhere", LinkedElsewhere}};
    for (const int videoType : {0, 1}) {  // MP4, SER
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (videoType ? " (SER)" : " (MP4)"));
            const QString folder = setSaveRules(1, videoType);
            BareCamera cam;
            QSignalSpy stopped(&cam, &LxCamera::stopedRecVideo);
            ASSERT_NO_FATAL_FAILURE(recordThreeFrames(cam));
            const QString name = cam.videoName();
            QString movedTo;
            switch (row.change) {
            case FolderRemoved:
                ASSERT_TRUE(QDir(folder).removeRecursively());
                break;
            case FileReplaced: {
                ASSERT_TRUE(QFile::remove(name));
                QFile other(name);
                ASSERT_TRUE(other.open(QIODevice::WriteOnly));
                other.write("not the video");
                break;
            }
            case FileMoved:
                movedTo = folder + "/moved." + QFileInfo(name).suffix();
                ASSERT_TRUE(QFile::rename(name, movedTo));
                break;
            case FolderMoved:
                ASSERT_TRUE(QDir().rename(folder, folder + "-moved"));
                movedTo = folder + "-moved/" + QFileInfo(name).fileName();
                break;
            case LinkedBeside:
            case LinkedElsewhere: {
                const QString other = row.change == LinkedBeside ? folder : folder + "-links";
                ASSERT_TRUE(QDir().mkpath(other));
                movedTo = other + "/linked." + QFileInfo(name).suffix();
                ASSERT_EQ(link(QFile::encodeName(name).constData(), QFile::encodeName(movedTo).constData()), 0);
                ASSERT_TRUE(QFile::remove(name));
                break;
            }
            }
            cam.doRecVideo(64, 48);
            ASSERT_TRUE(testenv::waitForSignals(stopped));
            ASSERT_EQ(stopped.size(), 1);
            if (movedTo.isEmpty()) {
                EXPECT_EQ(stopped[0][0].toInt(), 1);
                EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordlost"), {name}));
                continue;
            }
            const QString shownAs = row.change == LinkedElsewhere
                                        ? formatText(g_ml->value("ids_recordelsewhere"), {name})
                                        : QFileInfo(movedTo).canonicalFilePath();
            EXPECT_EQ(stopped[0][0].toInt(), 0);
            EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordsaved"), {shownAs, 3, 0}));
            if (videoType == 0) {
                EXPECT_EQ(playVideo(movedTo.toStdString()).frames(), 3) << "it plays at its new place";
            } else {
                EXPECT_FALSE(QFileInfo::exists(movedTo + ".stamps") || QFileInfo::exists(name + ".stamps"))
                    << "the stamps went into the file";
            }
        }
    }
}

// Completing a file waits for the disk, the window does not: the stop
// returns, and the window handles its events, while the disk holds the
// writer; the stop is told once the file is complete. The writer makes each
// file on its own, so record pressed meanwhile starts at once: stopped before
// a frame came, that recording says it made no file; given frames, its file
// is complete as well.
TEST_F(Recording, TheStopLeavesTheWaitForTheDiskToTheWriter)
{
    HeldDisk disk;
    setSaveRules(1, 1);
    BareCamera cam;
    QSignalSpy started(&cam, &LxCamera::startedRecVideo);
    QSignalSpy stopped(&cam, &LxCamera::stopedRecVideo);
    ASSERT_NO_FATAL_FAILURE(recordThreeFrames(cam));
    const QString name = cam.videoName();
    disk.arm();
    QSignalSpy button(&cam, &LxCamera::recordStateChanged);
    cam.doRecVideo(64, 48);  // stops
    EXPECT_FALSE(cam.isRecording());
    ASSERT_TRUE(disk.holds());
    EXPECT_TRUE(handlesPostedEvents()) << "the window handles its events";
    EXPECT_TRUE(stopped.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(name + ".stamps")) << "the file is not complete yet";
    cam.doRecVideo(64, 48);
    EXPECT_TRUE(cam.isRecording()) << "recording at once";
    const QString empty = cam.videoName();
    cam.doRecVideo(64, 48);  // stopped before a frame came
    cam.doRecVideo(64, 48);
    const QString next = cam.videoName();
    for (int i = 0; i < 2; ++i)
        cam.doImageRecord(cam.frame(), 64, 48);
    cam.doRecVideo(64, 48);
    QList<bool> states;
    for (const QList<QVariant>& state : button)
        states << state[0].toBool();
    EXPECT_EQ(states, (QList<bool> {false, true, false, true, false}));
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[1][0].toInt(), 0);
    EXPECT_EQ(started[2][0].toInt(), 0);
    EXPECT_TRUE(stopped.isEmpty()) << "each stop waits for the one before";

    disk.release();
    ASSERT_TRUE(testenv::waitForSignals(stopped, 3));
    const int frameBytes = 64 * 48 * 3;
    EXPECT_EQ(stopped[0][0].toInt(), 0);
    EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordsaved"), {name, 3, 0}));
    EXPECT_EQ(completeSerFrames(name, frameBytes), 3);
    EXPECT_EQ(stopped[1][0].toInt(), 1);
    EXPECT_EQ(stopped[1][1].toString(), formatText(g_ml->value("ids_recordempty"), {empty}));
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_EQ(stopped[2][1].toString(), formatText(g_ml->value("ids_recordsaved"), {next, 2, 0}));
    EXPECT_EQ(completeSerFrames(next, frameBytes), 2);
}

TEST_F(Capture, AResolutionChangeInTriggerModeShowsABlackFrame)
{
    auto cam = open("SC2100TR");
    LxVideoView* live = addLiveTab(1920, 1200);
    step(*cam);
    cam->onCaptureModeChanged(false);
    cam->onCurPreviewResIndexChanged(1);
    const QImage black = shown(live);
    ASSERT_EQ(black.size(), QSize(960, 600));
    EXPECT_EQ(black.pixelColor(480, 300), QColor(Qt::black));
}

// Depth of field on a frame whose rows need padding (774 x 3 bytes is not a
// multiple of 4): the page shows the fused picture row for row.
TEST_F(Capture, DepthOfFieldShowsTheFusedResultOnItsPage)
{
    const int width = 774, height = 96;
    BareCamera cam;
    ASSERT_TRUE(cam.allocFrame(width, height, false));
    QImage pattern(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pattern.setPixelColor(x, y, QColor((x * 7 + y * 13) % 256, (x * 3) % 256, (y * 11) % 256));
    for (int y = 0; y < height; ++y)
        std::memcpy(cam.frame() + y * paddedStride(width, 24), pattern.constScanLine(y), width * 3);

    QSignalSpy events(&cam, &LxCamera::sendEvent);
    cam.doProcess(ADV_EDF);
    ASSERT_TRUE(cam.isProcessing());
    auto* page = qobject_cast<LxEdfView*>(app.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isProcessing());
    EXPECT_EQ(app.tabs()->tabText(app.tabs()->currentIndex()), g_ml->value("ids_edf"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][0].value<eEvent>(), EVENT_AUTOEXP);
    EXPECT_EQ(events[0][1].toInt(), 0);

    // The page starts with a grey picture of the frame's size.
    const QImage grey = shown(page).copy();
    ASSERT_EQ(grey.size(), QSize(width, height));
    ASSERT_TRUE(testenv::handleUntil([&] {
        cam.doImageProcess(cam.frame(), width, height, 8);
        return shown(page) != grey;
    }));
    EXPECT_LT(difference(shown(page).convertToFormat(QImage::Format_RGB888), pattern), 2.0);

    cam.doProcess(ADV_STITCH);  // a second request stops
    EXPECT_FALSE(cam.isProcessing());
    EXPECT_FALSE(page->isProcessing());
    EXPECT_EQ(app.tabs()->count(), 1) << "and starts nothing";
}

TEST_F(Capture, StitchingRunsOnACanvasEightFramesWideAndHigh)
{
    BareCamera cam;
    ASSERT_TRUE(cam.allocFrame(320, 240, false));
    for (int i = 0; i < paddedStride(320, 24) * 240; ++i)
        cam.frame()[i] = static_cast<unsigned char>((i * 37) ^ (i >> 7));
    QStringList messages;
    LxMessageBox::setAnswerFunction([&](const QString& text, unsigned, unsigned) {
        messages << text;
        return MSG_OK;
    });
    QSignalSpy updates(&cam, &LxCamera::showStitchImage);
    cam.doProcess(ADV_STITCH);
    ASSERT_NE(qobject_cast<LxStitchView*>(app.currentPage()), nullptr);
    ASSERT_TRUE(testenv::handleUntil([&] {
        cam.doImageProcess(cam.frame(), 320, 240, 8);
        return !updates.isEmpty();
    }));
    EXPECT_EQ(updates[0][1].toInt(), 8 * 320);
    EXPECT_EQ(updates[0][2].toInt(), 8 * 240);

    emit cam.showStitchImage(nullptr, 0, 0, 0, 0, 0, 0, 0, 0.0f, false, false);  // no canvas: the end
    EXPECT_FALSE(cam.isProcessing());
    LxMessageBox::setAnswerFunction({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
}

TEST_F(Capture, AnEngineErrorIsShownAndEndsComposition)
{
    BareCamera cam;
    ASSERT_TRUE(cam.allocFrame(64, 48, true));
    cam.initDfc(3);
    QStringList messages;
    LxMessageBox::setAnswerFunction([&](const QString& text, unsigned, unsigned) {
        messages << text;
        return MSG_OK;
    });
    QSignalSpy events(&cam, &LxCamera::sendEvent);
    cam.doProcess(ADV_EDF);
    emit cam.doEdfEvent(EDF_EVENT_OUT_OF_MEMORY);
    LxMessageBox::setAnswerFunction({});
    EXPECT_EQ(messages, QStringList {g_ml->value("ids_errgeneric")});
    EXPECT_FALSE(cam.isProcessing());
    EXPECT_EQ(app.processingPage(), nullptr);
    EXPECT_EQ(app.compositionResets, 1) << "the composition buttons are reset";
    EXPECT_EQ(cam.dfc(), nullptr);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1][0].value<eEvent>(), EVENT_DFC_DROPPED);
}
