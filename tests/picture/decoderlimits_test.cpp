// The decoders' limits come from measuring this machine, not from a figure
// of the program's: a machine half as fast (the tests' decoder opening each
// of its calibration's pictures twice) gets about twice the processor limit
// and the JPEG work the same. Calibrations of each kind alternate, so that
// what else the machine does weighs on both alike.
#include "decoderseam.h"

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

TEST(DecoderLimitsTest, TheProcessorLimitFollowsTheMachinesSpeed)
{
    double quick = 0, slow = 0, quickWork = 0, slowWork = 0;
    for (int round = 0; round < 2; ++round) {
        for (const char* seam : {"", "slow"}) {
            const DecoderSeam decoder(seam);
            DecoderLimits limits;
            QString reason;
            ASSERT_TRUE(decoderLimits(limits, &reason)) << qPrintable(reason);
            (*seam ? slow : quick) += double(limits.cpuNs);
            (*seam ? slowWork : quickWork) += double(limits.jpegWork);
        }
    }
    EXPECT_GT(slow / quick, 1.3);
    EXPECT_LT(slow / quick, 3.0);
    // The JPEG work is the limit at the speed the grey JPEG opened: no more
    // on a slower machine. (A work that followed the machine's speed would
    // come to about twice; a loaded machine's noise, measured at up to 1.5.)
    EXPECT_GT(slowWork / quickWork, 0.6);
    EXPECT_LT(slowWork / quickWork, 1.65);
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
// better of the two nor the worse: here a first calibration a thousand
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
}
