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
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <system_error>

namespace {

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
