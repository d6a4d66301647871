// The decoders' limits come from measuring this machine, not from a figure
// of the program's: a machine half as fast (the tests' decoder opening each
// of its calibration's pictures twice) gets about twice the processor limit
// and the JPEG work the same. Calibrations of each kind alternate, so that
// what else the machine does weighs on both alike.
#include "decoderseam.h"

#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A small picture in the folder, for a decoder that spins rather than
// decodes it; empty when it could not be written.
QString smallPicture(const QTemporaryDir& scratch)
{
    const QString path = scratch.filePath(QStringLiteral("spun.png"));
    QImage picture(16, 16, QImage::Format_RGB888);
    picture.fill(Qt::darkGreen);
    return picture.save(path) ? path : QString();
}

}  // namespace

// The limits follow the speed the calibration measured: on a machine half
// as fast (fixed figures, then twice those) the processor limit and the
// save step's budget are twice as long, and the JPEG work is the same: the
// limit at the speed the grey JPEG opened is no more work on a slower
// machine.
TEST(DecoderLimitsTest, TheProcessorLimitFollowsTheMachinesSpeed)
{
    DecoderLimits quick, slow;
    {
        const DecoderSeam seam("fixed");
        ASSERT_TRUE(decoderLimits(quick));
    }
    {
        const DecoderSeam seam("fixed,slow");
        ASSERT_TRUE(decoderLimits(slow));
    }
    EXPECT_EQ(slow.cpuNs, 2 * quick.cpuNs);
    EXPECT_EQ(slow.storeNsPerMiB, 2 * quick.storeNsPerMiB);
    EXPECT_EQ(slow.jpegWork, quick.jpegWork);
}

// The machine is measured again once a run, for the first decoder that
// reaches its limit; a later one gets the run's figures and is stopped
// without another measurement, so that the limit does not drift from open
// to open.
TEST(DecoderLimitsTest, TheMachineIsMeasuredAgainOnceARun)
{
    QTemporaryDir scratch;
    const QString path = smallPicture(scratch);
    ASSERT_FALSE(path.isEmpty());
    const DecoderSeam seam("fast,spin");
    // Each measurement tells the limits it comes to.
    static std::atomic_int measured{0};
    measured = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.startsWith(QStringLiteral("picture decoders may take")))
            ++measured;
    });
    for (int open = 0; open < 3; ++open)
        EXPECT_EQ(decodePictureFile(path).status, DecodedPicture::TooMuchWork) << open;
    qInstallMessageHandler(previous);
    // The calibration, and the one measurement again.
    EXPECT_EQ(measured.load(), 2);
}

// The run's limits once the machine is measured again are the mean of its
// two measurements, so that a file that runs to the limit gets neither the
// better of the two nor the worse (the save step's budget too): here a first calibration a thousand
// times as fast as the second, of fixed figures.
TEST(DecoderLimitsTest, TheLimitsMeasuredAgainAreTheMeanOfTheRunsTwo)
{
    QTemporaryDir scratch;
    const QString path = smallPicture(scratch);
    ASSERT_FALSE(path.isEmpty());
    const DecoderSeam seam("fixed,fast:" + QFile::encodeName(scratch.filePath(QStringLiteral("measured"))) + ",spin");
    DecoderLimits first;
    ASSERT_TRUE(decoderLimits(first));
    // Its start alone passes the first limit: the machine is measured again.
    EXPECT_EQ(decodePictureFile(path).status, DecodedPicture::TooMuchWork);
    DecoderLimits after;
    ASSERT_TRUE(decoderLimits(after));
    EXPECT_EQ(after.cpuNs, (first.cpuNs + first.cpuNs * 1000) / 2);
    EXPECT_EQ(after.jpegWork, (first.jpegWork + first.jpegWork * 1000) / 2);
    EXPECT_EQ(after.storeNsPerMiB, (first.storeNsPerMiB + first.storeNsPerMiB * 1000) / 2);
    // A save's step asking later (the run measured again already) gets the
    // run's limit with its own share besides, its file's part.
    constexpr int64_t share = 123456789;
    EXPECT_EQ(remeasured(nullptr, share)(), after.cpuNs + share);
}
