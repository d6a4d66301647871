// Decoders made ready ahead, and limits measured, belong to the decoder set
// when they were made: once another is set, it is the one that decodes and
// is measured. A waiting decoder that goes on taking its file is replaced. A
// keeper whose threads cannot be started leaves each open its own decoder.
#include "base/threadstart.h"
#include "picture/decoderkeeper.h"
#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"
#include "decoderprocesses.h"
#include "decoderseam.h"
#include "testenv.h"

#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

namespace {

// Holds the keeper's thread once it has started its first decoder, before
// it offers it to the opens (at the keeper's debug line), until released;
// and tells whether an open has come to wait for a decoder being started.
class KeeperHold {
public:
    KeeperHold()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_held = s_released = s_openWaits = false;
        QLoggingCategory::setFilterRules(QStringLiteral("kelvrix.picture.debug=true"));
        m_previous = qInstallMessageHandler(&KeeperHold::handle);
    }
    ~KeeperHold()
    {
        release();
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    KeeperHold(const KeeperHold&) = delete;
    KeeperHold& operator=(const KeeperHold&) = delete;

    bool held() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_held;
    }
    bool openWaits() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_openWaits;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_released = true;
        s_wake.notify_all();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        if (text.contains(QStringLiteral("started to wait for an open")) && !s_held) {
            s_held = true;
            s_wake.wait(lock, [] { return s_released; });
        } else if (text.contains(QStringLiteral("an open waits for the decoder being started"))) {
            s_openWaits = true;
        }
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_wake;
    static inline bool s_held = false, s_released = false, s_openWaits = false;
    QtMessageHandler m_previous = nullptr;
};

class DecoderKeeperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(picture)); }

    QTemporaryDir dir{testenv::scratchDir() + "/keeper-XXXXXX"};
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
};

}  // namespace

// A decoder that would fail the file waits; another decoder is set
// meanwhile: the open is the new decoder's, and opens.
TEST_F(DecoderKeeperTest, AWaitingDecoderOfADecoderSetAsideIsNotUsed)
{
    auto aside = std::make_unique<DecoderSeam>("fixed,abort");
    const DecoderKeeper keeper;
    ASSERT_TRUE(waitUntil([] { return decodersAlive("wait") == 1; }));
    aside.reset();
    const DecoderSeam seam("fixed");
    // Measured first: the open does not wait on the calibration made ahead
    // for the decoder set aside.
    DecoderLimits limits;
    ASSERT_TRUE(decoderLimits(limits));
    EXPECT_EQ(decodePictureFile(picture).status, DecodedPicture::Ok);
}

// A calibration held while another decoder is set, then let go: its
// limits are not kept, and the next asked for are the new decoder's (whose
// calibration fails).
TEST_F(DecoderKeeperTest, ACalibrationOfADecoderSetAsideIsNotKept)
{
    const QString released = dir.filePath(QStringLiteral("calibrate"));
    auto aside = std::make_unique<DecoderSeam>("hold:" + QFile::encodeName(released) + ",fixed");
    auto held = std::async(std::launch::async, [] {
        DecoderLimits limits;
        return decoderLimits(limits);
    });
    ASSERT_TRUE(waitUntil([] { return decodersAlive("calibrate") == 1; }));
    aside.reset();
    const DecoderSeam failing("calibration");
    ASSERT_TRUE(tellHeldCalibrations(released, 'g'));
    EXPECT_TRUE(held.get());
    DecoderLimits limits;
    QString reason;
    EXPECT_FALSE(decoderLimits(limits, &reason));
    EXPECT_EQ(reason.toStdString(), (decoderPath() + QStringLiteral(": its calibration failed")).toStdString());
}

// An open that comes while the keeper starts a decoder (running already,
// not yet offered) takes that decoder rather than starting its own: the
// decoder seen waiting is the one the next open takes. Its calibration
// then fails: the decoder, which has its file and would spin without end,
// is stopped, and another waits for the next open.
TEST_F(DecoderKeeperTest, AnOpenMadeWhileItsDecoderStartsTakesIt)
{
    const QString released = dir.filePath(QStringLiteral("calibrate"));
    const DecoderSeam seam("hold:" + QFile::encodeName(released) + ",spin");
    // Made before the hold, ended after it: the keeper's thread is let go first.
    std::unique_ptr<DecoderKeeper> keeper;
    std::future<DecodedPicture::Status> opened;
    KeeperHold hold;
    keeper = std::make_unique<DecoderKeeper>();
    QList<pid_t> started;
    ASSERT_TRUE(waitUntil([&] { return hold.held() && (started = decodersOf(getpid(), "wait")).size() == 1; }));
    opened = std::async(std::launch::async, [this] { return decodePictureFile(picture).status; });
    // The open waits for the decoder being started, or starts one of its own.
    ASSERT_TRUE(waitUntil([&] { return hold.openWaits() || decodersAlive("wait") == 2; }));
    hold.release();
    ASSERT_TRUE(tellHeldCalibrations(released, 'f'));
    EXPECT_EQ(opened.get(), DecodedPicture::NotStarted);
    ASSERT_TRUE(waitUntil([&] { return ended(started[0]); }));
    EXPECT_TRUE(waitUntil([&] {
        const QList<pid_t> now = decodersOf(getpid(), "wait");
        return now.size() == 1 && now[0] != started[0];
    }));
}

// An open that comes once the calibration made ahead has failed measures
// anew (failing again here) and starts no decoder: the one waiting stays
// for the next open.
TEST_F(DecoderKeeperTest, AnOpenAfterTheCalibrationAheadFailedTakesNoDecoder)
{
    const QString released = dir.filePath(QStringLiteral("calibrate"));
    const DecoderSeam seam("hold:" + QFile::encodeName(released) + ",spin");
    const DecoderKeeper keeper;
    QList<pid_t> waiting;
    ASSERT_TRUE(waitUntil([&] { return (waiting = decodersOf(getpid(), "wait")).size() == 1; }));
    ASSERT_TRUE(tellHeldCalibrations(released, 'f'));
    ASSERT_TRUE(waitUntil([] {
        DecoderLimits limits;
        QString reason;
        return aheadLimits(limits, reason) == Ahead::Failed;
    }));
    EXPECT_EQ(decodePictureFile(picture).status, DecodedPicture::NotStarted);
    EXPECT_EQ(decodersOf(getpid(), "wait"), waiting);
    EXPECT_FALSE(ended(waiting[0]));
}

// A waiting decoder that goes once its command has come, before it says it
// took it, is replaced by one started for the file. (One gone before the
// command is sent fails the send, which tests/mainwin's
// AWaitingDecoderGoneIsReplaced shows.)
TEST_F(DecoderKeeperTest, AWaitingDecoderGoneOnTakingItsFileIsReplaced)
{
    const DecoderSeam seam("fixed,untaken");
    const DecoderKeeper keeper;
    ASSERT_TRUE(waitUntil([] { return decodersAlive("wait") == 1; }));
    // Measured first, so that the replacement is started with its file
    // rather than to wait (it would go as well).
    DecoderLimits limits;
    ASSERT_TRUE(decoderLimits(limits));
    EXPECT_EQ(decodePictureFile(picture).status, DecodedPicture::Ok);
}

// With no thread to be had, a keeper is made all the same, and each open
// starts its own decoder, bounded by limits it measures itself (a decoder
// that spins is stopped at them).
TEST_F(DecoderKeeperTest, AKeeperWithoutThreadsLeavesEachOpenItsOwnDecoder)
{
    struct Threadless {
        Threadless()
        {
            setThreadStarter([](std::function<void()>) -> std::thread {
                throw std::system_error(EAGAIN, std::generic_category());
            });
        }
        ~Threadless() { setThreadStarter(nullptr); }
    } threadless;
    std::unique_ptr<DecoderKeeper> keeper;
    EXPECT_NO_THROW(keeper = std::make_unique<DecoderKeeper>());
    const struct {
        const char* seam;
        DecodedPicture::Status status;
    } rows[] = {{"fixed", DecodedPicture::Ok}, {"fixed,spin", DecodedPicture::TooMuchWork}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seam);
        const DecoderSeam seam(row.seam);
        EXPECT_EQ(decodePictureFile(picture).status, row.status);
    }
}

// A save's EXIF step takes the decoder started for it while its picture
// was encoded, not the one waiting for an open, which stays (no other is
// started after the save); one started ahead that no step took ends.
TEST_F(DecoderKeeperTest, ASaveTakesTheDecoderStartedAheadForIt)
{
    const DecoderSeam seam("fixed");
    DecoderLimits limits;
    ASSERT_TRUE(decoderLimits(limits));
    const DecoderKeeper keeper;
    QList<pid_t> waiting;
    ASSERT_TRUE(waitUntil([&] { return (waiting = decodersOf(getpid(), "wait")).size() == 1; }));
    {
        const StoreDecoderAhead ahead;
        QList<pid_t> both;
        ASSERT_TRUE(waitUntil([&] { return (both = decodersOf(getpid(), "wait")).size() == 2; }));
        const ExifStep step = storeExifBlock(picture, QByteArray(64, 'k'), QString());
        EXPECT_EQ(step.stored, ExifStored::Stored);
        for (const pid_t pid : both)
            EXPECT_EQ(ended(pid), pid != waiting[0]) << pid;
    }
    {
        const StoreDecoderAhead unused;
        ASSERT_TRUE(waitUntil([] { return decodersAlive("wait") == 2; }));
    }
    EXPECT_TRUE(waitUntil([&] { return decodersOf(getpid(), "wait") == waiting; }));
}
