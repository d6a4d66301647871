// The watch over a picture's decoder ends a run by the one bound it broke,
// and lets a run that keeps coming go to its end: a decoder that waits for
// nothing, or for a share that trickles a byte at a time, is given up as
// stalled; one that keeps reading without end, at its wall time; one past
// its processor time, by the watch or, should the watch fail, by its own
// limit. A slow share that delivers is read to its end, and a machine
// measured too fast is measured again before a decoder is stopped. The log
// tells which bound ended a run; a run whose bound is gone is cancelled
// after a few minutes rather than hang the tests.
#include "decoderseam.h"
#include "logcapture.h"
#include "testenv.h"

#include "picture/decoderprocess.h"
#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

extern char** environ;

namespace {

// Runs giveUp unless it goes first, a few minutes on: far past the time
// any bound takes, so that a test whose bound is gone fails, not hangs.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> giveUp)
        : m_thread([this, giveUp] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::minutes(3), [this] { return m_done; }))
                giveUp();
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

class DecoderBoundsTest : public ::testing::Test {
protected:
    // A PNG of noise side pixels square: about three bytes a pixel.
    QString picture(int side = 16) const
    {
        QImage noise(side, side, QImage::Format_RGB888);
        uint32_t state = 1;
        for (int y = 0; y < side; ++y) {
            uchar* row = noise.scanLine(y);
            for (int x = 0; x < side * 3; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = uchar(state >> 24);
            }
        }
        const QString path = scratch.filePath(QStringLiteral("noise.png"));
        EXPECT_TRUE(noise.save(path));
        return path;
    }
    // The picture decoded by the seam's decoder; the warnings told meanwhile.
    DecodedPicture decoded(const QString& path)
    {
        const LogCapture log("kelvrix.picture");
        std::atomic_bool cancel{false};
        DecodedPicture decoded;
        {
            const Watchdog watchdog([&] { cancel = true; });
            decoded = decodePictureFile(path, DecoderTask::Picture, &cancel);
        }
        warnings = log.lines();
        return decoded;
    }
    QTemporaryDir scratch{testenv::scratchDir() + "/bounds-XXXXXX"};
    QStringList warnings;
};

// A decoder gone wrong, what its open comes to, and the line that names
// the bound that ended it: the only bound that can end it. The limits come
// from fixed figures, not from this machine, so that a decoder's start,
// however cheap or dear, weighs the same against them: a costliest picture
// of a minute puts the processor limit minutes away and the wall time
// hours; a start and a costliest picture of 0.2 s each put the processor
// limit at 0.8 s (1.6 s in a sanitizer build), four times a decoder's
// start on a loaded machine, and the wall time at 16 s (32 s); a machine a
// thousand times as fast puts the processor limit under a millisecond.
struct Stop {
    const char* name;
    const char* seam;
    DecodedPicture::Status status;
    const char* told;
};

void PrintTo(const Stop& stop, std::ostream* out)
{
    *out << stop.seam;
}

class DecoderStop : public DecoderBoundsTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(DecoderStop, EndsTheRunByItsOwnBound)
{
    const QString path = picture();
    const DecoderSeam seam(GetParam().seam);
    const DecodedPicture result = decoded(path);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(warnings.filter(QString::fromLatin1(GetParam().told)).size(), 1) << qPrintable(warnings.join('\n'));
    // Stopped by the watch, before its own limit (a second, for a "fast" one).
    if (GetParam().status == DecodedPicture::TooMuchWork) {
        EXPECT_LT(result.decoderCpuNs, 1000000000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DecoderStop,
    ::testing::Values(
        // Waits for what never comes.
        Stop{"Stalled", "fixed,costly,stall", DecodedPicture::TimedOut, "made no progress"},
        // A byte a second: bytes, but too few to be a share that delivers.
        Stop{"Trickle", "fixed,costly,trickle:1000", DecodedPicture::TimedOut, "made no progress"},
        // Reads its file's first bytes over and over: progress that never ends.
        Stop{"Wall", "fixed,slow,creep", DecodedPicture::TimedOut, "ran past the time any picture takes"},
        // Spins past its processor limit, measured again no higher.
        Stop{"Processor", "fixed,fast,spin", DecodedPicture::TooMuchWork, "took more than"}),
    [](const ::testing::TestParamInfo<Stop>& info) { return info.param.name; });

// A share that delivers a KiB a second, each read's bytes at once when
// they all came: the file takes longer than a stall to come, yet arrives
// piece by piece, each piece progress. (So slow a share that the
// decoder's own processor time meanwhile, a sanitizer's included, comes to
// less than progress: the bytes alone keep it going.) A costliest picture
// of a minute puts the wall time hours away, whatever the machine.
TEST_F(DecoderBoundsTest, ASlowShareThatDeliversIsReadToItsEnd)
{
    constexpr int kRate = 1024;
    const QString path = picture(48);
    ASSERT_GT(QFileInfo(path).size(), 6 * kRate);
    const DecoderSeam seam("fixed,costly,share:" + QByteArray::number(kRate));
    const DecodedPicture result = decoded(path);
    EXPECT_EQ(result.status, DecodedPicture::Ok) << qPrintable(warnings.join('\n'));
    EXPECT_EQ(result.image.size(), QSize(48, 48));
}

// A machine measured a thousand times as fast as it is at the first
// calibration only: a decoder that goes past that limit is let go on by the
// machine measured again, its own limit raised with the watch's. Fixed
// figures of a costliest picture of a minute: the first limit is 0.12 s
// (0.24 s in a sanitizer build), its own a second, the limit measured again
// a minute or two, whatever the machine; the decoder passes the first by a
// spin of its own, not by its start.
struct Remeasure {
    const char* name;
    const char* seam;  // <marker>: the file the first calibration makes
};

void PrintTo(const Remeasure& remeasure, std::ostream* out)
{
    *out << remeasure.seam;
}

class DecoderRemeasure : public DecoderBoundsTest, public ::testing::WithParamInterface<Remeasure> {};

TEST_P(DecoderRemeasure, LetsTheDecoderGoOnByTheFreshLimit)
{
    const QString path = picture();
    const QByteArray marker = QFile::encodeName(scratch.filePath(QStringLiteral("measured")));
    const DecoderSeam seam(QByteArray(GetParam().seam).replace("<marker>", marker));
    DecoderLimits first;
    ASSERT_TRUE(decoderLimits(first));
    const DecodedPicture result = decoded(path);
    EXPECT_EQ(result.status, DecodedPicture::Ok) << qPrintable(warnings.join('\n'));
    EXPECT_GT(result.decoderCpuNs, first.cpuNs);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DecoderRemeasure,
    ::testing::Values(
        // Past the first limit, within its own first limit.
        Remeasure{"PastTheFirstLimit", "fixed,costly,fast:<marker>,spinfor:500"},
        // Past the second of its own limit too, as the first limit set it.
        Remeasure{"PastItsFirstOwnLimit", "fixed,costly,fast:<marker>,spinfor:1500"}),
    [](const ::testing::TestParamInfo<Remeasure>& info) { return info.param.name; });

// Started as the program starts it, with a second of processor time, a
// decoder that spins ends by its own limit when nothing watches it.
TEST_F(DecoderBoundsTest, ADecoderUnwatchedEndsAtItsOwnProcessorLimit)
{
    const QByteArray path = QFile::encodeName(picture());
    const DecoderSeam seam("spin");
    const QByteArray exe = QFile::encodeName(decoderPath());
    const QByteArray parent = QByteArray::number(qint64(getpid()));
    const char* argv[] = {exe.constData(), "picture", parent.constData(), "1", path.constData(), "0", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.constData(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    {
        const Watchdog watchdog([pid] { kill(pid, SIGKILL); });
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXCPU);
}

}  // namespace
