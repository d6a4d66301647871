// Opening a picture runs its decoding in a process apart: a decoder that
// aborts, spins, eats memory, or reads a file that another program cuts
// meanwhile ends in a refusal that says which, and the window goes on (it
// opens the next picture). No decoder outlives its open.
#include "mainwinfixture.h"
#include "picturebytes.h"

#include "base/textformat.h"
#include "base/threadstart.h"
#include "picture/decoderkeeper.h"
#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"
#include "picture/jpegscans.h"
#include "picture/picturereader.h"
#include "costlyjpegs.h"
#include "decoderprocesses.h"
#include "decoderseam.h"
#include "logcapture.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QStatusBar>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

// Starts one of this binary's hidden tests (below) in a process of its own,
// with the file it works on.
pid_t startChild(const char* test, const QString& file)
{
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray filter = QByteArray("--gtest_filter=OpenDecoderChild.DISABLED_") + test;
    const QByteArray also = "--gtest_also_run_disabled_tests";
    char* argv[] = {const_cast<char*>(exe.constData()), const_cast<char*>(filter.constData()),
                    const_cast<char*>(also.constData()), nullptr};
    qputenv("KELVRIX_CHILD_FILE", QFile::encodeName(file));
    pid_t pid = -1;
    const int started = posix_spawn(&pid, exe.constData(), nullptr, nullptr, argv, environ);
    qunsetenv("KELVRIX_CHILD_FILE");
    return started == 0 ? pid : -1;
}

// How a child ended: its exit code, or -1.
int endOf(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs a hidden test in a child, with KELVRIX_CHILD_LIMIT set to limit
// when one is given: its exit code, or -1.
int childRun(const char* test, const QString& file, const char* limit = nullptr)
{
    if (limit)
        qputenv("KELVRIX_CHILD_LIMIT", limit);
    const pid_t child = startChild(test, file);
    qunsetenv("KELVRIX_CHILD_LIMIT");
    return child > 0 ? endOf(child) : -1;
}

class OpenDecoderTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(decodersAlive(), 0);
        MainWindowTest::TearDown();
    }
    // Where a DecoderPause makes the FIFO the decoder waits on halfway through its read.
    QString holdingPipe() const { return scratch.filePath(QStringLiteral("hold")); }
    QString refusal(const char* id, const QString& path) const
    {
        return formatText(g_ml->value(id), {QDir::toNativeSeparators(path)});
    }
};

}  // namespace

TEST_F(OpenDecoderTest, ADecoderGoneWrongIsAFileNotOpenedAndTheWindowGoesOn)
{
    build();
    const QString path = writeImage(QStringLiteral("picture.png"));
    const struct {
        const char* seam;
        const char* text;
    } rows[] = {
        {"abort", "ids_openundecodable"},
        {"fast,spin", "ids_opentoomuchwork"},
        {"allocate", "ids_opentoomuchmemory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seam);
        prompts.clear();
        {
            const DecoderSeam seam(row.seam);
            open(path);
        }
        EXPECT_TRUE(titles().isEmpty());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, refusal(row.text, path));
        EXPECT_EQ(decodersAlive(), 0);
    }
    prompts.clear();
    open(path);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("picture.png")});
    EXPECT_TRUE(prompts.isEmpty());
}

// Another program cuts the file, or rewrites it in place at the same size,
// halfway through the decoder's read: the decoder is held there until it
// has.
TEST_F(OpenDecoderTest, AFileChangedWhileItIsReadIsTold)
{
    build();
    const struct {
        const char* name;
        std::function<bool(const QByteArray& path)> change;
    } rows[] = {
        {"cut", [](const QByteArray& path) { return ::truncate(path.constData(), 5000) == 0; }},
        {"rewritten at the same size",
         [](const QByteArray& path) {
             const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
             const bool written = fd >= 0 && ::pwrite(fd, "\x89PNG", 4, 0) == 4;
             if (fd >= 0)
                 ::close(fd);
             return written;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts.clear();
        const QString path = writeImage(QStringLiteral("changed.png"), QSize(600, 400));
        const DecoderPause pause(holdingPipe());
        // The decoder reaches its pause once it has read the file's first
        // bytes.
        auto changer = pause.during([&] { return row.change(QFile::encodeName(path)); });
        open(path);
        EXPECT_TRUE(changer.get());
        EXPECT_TRUE(titles().isEmpty());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, refusal("ids_openchanged", path));
    }
}

// Every decoder is the first the kernel ends when memory runs out: a
// shortage during an open or a save ends the decoder (told), not the program.
TEST_F(OpenDecoderTest, ADecoderIsTheFirstTheKernelEndsWhenMemoryRunsOut)
{
    build();
    const QString path = writeImage(QStringLiteral("scored.png"));
    const DecoderPause pause(holdingPipe());
    // The decoder reaches its pause halfway through its read, long after its start.
    auto scorer = pause.during([&] {
        const QList<pid_t> decoders = decodersOf(getpid());
        QFile score(QStringLiteral("/proc/%1/oom_score_adj").arg(decoders.value(0)));
        const QByteArray adjusted = decoders.size() == 1 && score.open(QIODevice::ReadOnly) ? score.readAll() : "";
        return adjusted.trimmed();
    });
    open(path);
    EXPECT_EQ(scorer.get(), QByteArray("1000"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("scored.png")});
}

// A JBIG-compressed TIFF is refused before anything of it is decoded: the
// JBIG library ends the process that asks it for a size it cannot allocate.
// This one declares 3,523,231,744 x 16,384 pixels in a 16 x 16 picture. The
// box says why it was not opened.
TEST_F(OpenDecoderTest, AJbigTiffIsRefusedBeforeItIsDecoded)
{
    build();
    QByteArray tiff;
    const auto u16 = [&](int v) { tiff.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    const auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)), u16(int(v >> 16)); };
    const auto entry = [&](int tag, int type, quint32 count, quint32 value) {
        u16(tag), u16(type), u32(count), u32(value);
    };
    tiff.append("II*\0", 4);
    u32(8);
    const int entries = 10;
    const quint32 data = 8 + 2 + entries * 12 + 4 + 8;
    u16(entries);
    entry(256, 3, 1, 16);       // width
    entry(257, 3, 1, 16);       // height
    entry(258, 3, 3, data - 8); // bits per sample, 8 8 8
    entry(259, 3, 1, 34661);    // JBIG
    entry(262, 3, 1, 2);        // RGB
    entry(273, 4, 1, data);     // strip offset
    entry(277, 3, 1, 3);        // samples per pixel
    entry(278, 3, 1, 16);       // rows per strip
    entry(279, 4, 1, 20);       // strip bytes
    entry(284, 3, 1, 1);        // contiguous
    u32(0);
    u16(8), u16(8), u16(8), u16(0);
    // The JBIG header: planes, layers, width 0xD2000000, height 16384.
    tiff.append(QByteArray::fromHex("000001" "00" "d2000000" "00004000" "00000080" "00" "08" "0300"));
    const QString path = scratch.filePath(QStringLiteral("jbig.tif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tiff);
    file.close();
    {
        // In this process: decoded, it would end the test.
        LogCapture log("kelvrix.picture");
        EXPECT_EQ(readImageFile(path).status, ImageFileRead::JbigTiff);
        EXPECT_EQ(log.with(QStringLiteral("cannot read %1: JBIG-compressed TIFFs are not opened").arg(path)).size(), 1)
            << qPrintable(log.lines().join('\n'));
    }
    open(path);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, refusal("ids_openjbigtiff", path));
}

// While pictures decode, the status bar names the one decoding and those
// asked after it (each decoder is held in its read until the test lets it
// go), follows them as each is told, and its message goes once the last is
// told, before a refusal's box. A message another showed meanwhile stays.
TEST_F(OpenDecoderTest, TheStatusBarNamesThePicturesBeingOpened)
{
    build();
    const QString first = writeImage(QStringLiteral("first.png"));
    const QString second = writeImage(QStringLiteral("second.png"));
    const QString refused = scratch.filePath(QStringLiteral("refused.png"));
    QFile garbage(refused);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly) && garbage.write("no picture") == 10);
    garbage.close();
    const QString last = writeImage(QStringLiteral("last.png"));
    const DecoderPause pause(holdingPipe());
    const auto status = [this] { return window->statusBar()->currentMessage().toStdString(); };
    const auto opening = [](const char* name) {
        return formatText(g_ml->value("ids_openingpicture"), {QString::fromLatin1(name)}).toStdString();
    };
    const auto openingBefore = [](const char* name, const char* waiting) {
        return formatText(g_ml->value("ids_openingpictures"), {QString::fromLatin1(name), QString::fromLatin1(waiting)})
            .toStdString();
    };
    QSignalSpy told(window->pictureOpener(), &PictureOpener::opened);

    window->onShowImage(QFileInfo(first));
    EXPECT_EQ(status(), opening("first.png"));
    const int held = pause.hold();
    ASSERT_GE(held, 0);
    window->onShowImage(QFileInfo(second));
    window->onShowImage(QFileInfo(refused));
    EXPECT_EQ(status(), openingBefore("first.png", "second.png, refused.png"));
    ASSERT_TRUE(DecoderPause::let(held));
    ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("first.png")});
    EXPECT_EQ(status(), openingBefore("second.png", "refused.png"));
    ASSERT_TRUE(DecoderPause::let(pause.hold()));
    ASSERT_TRUE(waitUntil([&] { return told.count() == 2; }));
    EXPECT_EQ(status(), opening("refused.png"));
    std::string atTheBox = "no box";
    LxMessageBox::setAnswerFunction([&](const QString& text, unsigned buttons, unsigned def) {
        prompts.append({text, buttons, def});
        atTheBox = status();
        return def;
    });
    ASSERT_TRUE(DecoderPause::let(pause.hold()));
    ASSERT_TRUE(waitUntil([&] { return told.count() == 3; }));
    answerBoxes();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, refusal("ids_openfilefail", refused));
    EXPECT_EQ(atTheBox, "");
    EXPECT_EQ(status(), "");

    window->onShowImage(QFileInfo(last));
    const int lastHeld = pause.hold();
    ASSERT_GE(lastHeld, 0);
    window->onTriggerDone();
    const std::string news = status();
    EXPECT_NE(news, opening("last.png"));
    ASSERT_TRUE(DecoderPause::let(lastHeld));
    ASSERT_TRUE(waitUntil([&] { return told.count() == 4; }));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("first.png"), QStringLiteral("second.png"), QStringLiteral("last.png")}));
    EXPECT_EQ(status(), news);
}

// A window that goes while a picture decodes leaves no decoder behind: the
// decoder is held in its read until the window has gone.
TEST_F(OpenDecoderTest, AWindowClosedWhileAPictureDecodesLeavesNoDecoder)
{
    build();
    const QString path = writeImage(QStringLiteral("held.png"), QSize(600, 400));
    const DecoderPause pause(holdingPipe());
    window->onShowImage(QFileInfo(path));
    const int held = pause.hold();
    ASSERT_GE(held, 0);
    EXPECT_EQ(decodersAlive(), 1);
    window.reset();
    EXPECT_EQ(decodersAlive(), 0);
    ::close(held);
}

// A calibration that fails leaves no decoder running without limits: the
// open is refused, and the next one is measured again and bounded (a
// decoder that spins is stopped at its processor limit).
TEST_F(OpenDecoderTest, AFailedCalibrationIsFollowedByABoundedDecode)
{
    build();
    const QString path = writeImage(QStringLiteral("measured.png"));
    const DecoderSeam seam("calibration");
    open(path);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text,
              formatText(g_ml->value("ids_opennotstarted"),
                         {QDir::toNativeSeparators(path), decoderPath() + QStringLiteral(": its calibration failed")}));
    DecoderLimits limits;
    EXPECT_FALSE(decoderLimits(limits));
    prompts.clear();
    qputenv("KELVRIX_DECODER_SEAM", "fast,spin");
    open(path);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, refusal("ids_opentoomuchwork", path));
    ASSERT_TRUE(decoderLimits(limits));
    EXPECT_GT(limits.cpuNs, 0);
    EXPECT_GT(limits.memoryBytes, 0);
}

// A decoder that makes no progress (it waits for what never comes, as on a
// share that stopped answering) is given up, and the next open goes on; a
// window closed while a decoder or the calibration waits so leaves none.
TEST_F(OpenDecoderTest, ADecoderThatWaitsIsGivenUp)
{
    build();
    const QString path = writeImage(QStringLiteral("waits.png"));
    {
        // The stall rule ends it: its processor limit and the wall time
        // that limit allows are far away (a costliest picture of a minute).
        const DecoderSeam seam("fixed,costly,stall");
        open(path);
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, refusal("ids_opentimedout", path));
        // Killed (on a loaded machine its end may take longer than the
        // program waits for it).
        EXPECT_TRUE(waitUntil(decodersEnded));
    }
    prompts.clear();
    open(path);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("waits.png")});

    const struct {
        const char* seam;
        const char* task;
    } waiting[] = {{"stall", "picture"}, {"stall calibration", "calibrate"}};
    for (const auto& row : waiting) {
        SCOPED_TRACE(row.seam);
        build();
        const DecoderSeam seam(row.seam);
        window->onShowImage(QFileInfo(path));
        ASSERT_TRUE(waitUntil([&] { return decodersAlive(row.task) == 1; }));
        window.reset();
        EXPECT_EQ(decodersAlive(), 0);
    }
}

// The program killed while its decoder spins leaves no decoder: the decoder
// ends with it.
// So does a program killed while a decoder waits for its next file.
TEST_F(OpenDecoderTest, AProgramKilledWhileItsDecoderSpinsLeavesNoDecoder)
{
    const QString path = writeImage(QStringLiteral("spins.png"));
    const struct {
        const char* child;
        const char* task;
    } rows[] = {{"DecodesWithASpinningDecoder", "picture"}, {"KeepsADecoderWaiting", "wait"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.child);
        const pid_t child = startChild(row.child, path);
        ASSERT_GT(child, 0);
        QList<pid_t> running;
        EXPECT_TRUE(waitUntil([&] { return !(running = decodersOf(child, row.task)).isEmpty(); }));
        kill(child, SIGKILL);
        EXPECT_EQ(endOf(child), -1);
        for (const pid_t decoder : running)
            EXPECT_TRUE(waitUntil([&] { return ended(decoder); })) << decoder;
    }
}

// A hard limit on the size of the program's files, however small, does not
// stop a large picture opening: the calibration writes no file, and the
// reply comes through the decoder's socket.
TEST_F(OpenDecoderTest, AFileSizeLimitDoesNotStopALargePictureOpening)
{
    const QString path = scratch.filePath(QStringLiteral("large.png"));
    QImage large(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            row[x] = qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF);
    }
    ASSERT_TRUE(large.save(path));
    const pid_t child = startChild("OpensUnderAFileSizeLimit", path);
    ASSERT_GT(child, 0);
    EXPECT_EQ(endOf(child), 0);
}

// The hidden tests the ones above run in processes of their own.
class OpenDecoderChild : public OpenDecoderTest {
protected:
    QString file() const { return QFile::decodeName(qgetenv("KELVRIX_CHILD_FILE")); }
};

TEST_F(OpenDecoderChild, DISABLED_DecodesWithASpinningDecoder)
{
    const DecoderSeam seam("spin");
    decodePictureFile(file());
}

TEST_F(OpenDecoderChild, DISABLED_KeepsADecoderWaiting)
{
    const DecoderKeeper keeper;
    for (;;)
        pause();
}

TEST_F(OpenDecoderChild, DISABLED_OpensUnderAProcessorTimeLimit)
{
    const QByteArray limit = qgetenv("KELVRIX_CHILD_LIMIT");
    // Far above what this process and its decoders take, or (low) below
    // what the seam's costliest picture takes.
    const rlim_t seconds = limit == "low" ? 30 : 1000000;
    rlimit cpu{};
    ASSERT_EQ(getrlimit(RLIMIT_CPU, &cpu), 0);
    cpu.rlim_cur = seconds;
    if (limit != "soft")
        cpu.rlim_max = seconds;
    if (limit == "low") {
        ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpu), 0);
        const DecoderSeam seam("fixed,costly");
        build();
        open(file());
        EXPECT_TRUE(titles().isEmpty());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, formatText(g_ml->value("ids_openprocessorlimit"),
                                              {QDir::toNativeSeparators(file()), QStringLiteral("30")}));
        return;
    }
    const auto sliver = [] {
        const DecoderSeam seam("sliver");
        DecoderLimits limits;
        EXPECT_TRUE(decoderLimits(limits));
        return double(limits.storeNsPerMiB);
    };
    const double free = sliver();
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpu), 0);
    const double limited = sliver();
    EXPECT_GT(limited, free / 4);
    EXPECT_LT(limited, free * 4);
    build();
    open(file());
    EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
    EXPECT_EQ(titles(), QStringList{QFileInfo(file()).fileName()});
}

TEST_F(OpenDecoderChild, DISABLED_OpensUnderAFileSizeLimit)
{
    // Far below the picture's size, and the calibration's pictures'.
    const rlimit limit{rlim_t(64) << 10, rlim_t(64) << 10};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    build();
    open(file());
    EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
    EXPECT_EQ(titles(), QStringList{QFileInfo(file()).fileName()});
}
// Under a processor-time limit the program inherits, soft or hard, pictures
// open as without it: the calibration tells work far under a scheduler's
// tick as it does without the limit (where the kernel keeps the process's
// clock by its ticks), and a picture opens with the machine's own
// calibration. A hard limit below what the costliest picture takes is told
// as such, with its seconds.
TEST_F(OpenDecoderTest, PicturesOpenUnderAProcessorTimeLimit)
{
    const QString path = writeImage(QStringLiteral("limited.png"));
    for (const char* limit : {"soft", "both", "low"}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(childRun("OpensUnderAProcessorTimeLimit", path, limit), 0);
    }
}

// A decoder that could not be started is no file that could not be decoded:
// the box names the decoder and the system's reason. One that ran out of
// time says the file could not be read in time.
TEST_F(OpenDecoderTest, ADecoderNotStartedOrOutOfTimeIsToldAsSuch)
{
    build();
    const QString path = scratch.filePath(QStringLiteral("picture.png"));
    const QString name = QDir::toNativeSeparators(path);
    const QString notStarted = decoderPath() + QStringLiteral(": Resource temporarily unavailable");
    const struct {
        DecodedPicture::Status status;
        QString reason;
        QString text;
    } rows[] = {
        {DecodedPicture::NotStarted, notStarted, formatText(g_ml->value("ids_opennotstarted"), {name, notStarted})},
        {DecodedPicture::TimedOut, QString(), refusal("ids_opentimedout", path)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        prompts.clear();
        DecodedPicture picture;
        picture.status = row.status;
        picture.reason = row.reason;
        window->onPictureOpened(path, picture);
        EXPECT_TRUE(titles().isEmpty());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, row.text);
        EXPECT_TRUE(prompts[0].text.contains(row.reason));
        EXPECT_NE(prompts[0].text, refusal("ids_openundecodable", path));
    }
}

// With no thread to be had at the first open, the file is told not opened
// and the window goes on; the next open, with threads back, opens it.
TEST_F(OpenDecoderTest, NoThreadAtTheFirstOpenIsAMessage)
{
    build();
    const QString path = writeImage(QStringLiteral("threadless.png"));
    setThreadStarter([](std::function<void()>) -> std::thread {
        throw std::system_error(EAGAIN, std::generic_category());
    });
    window->onShowImage(QFileInfo(path));
    setThreadStarter(nullptr);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, formatText(g_ml->value("ids_opennothread"),
                                          {QDir::toNativeSeparators(path),
                                           QString::fromLocal8Bit(std::generic_category().message(EAGAIN).c_str())}));
    EXPECT_FALSE(window->pictureOpener()->busy());
    prompts.clear();
    open(path);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("threadless.png")});
    EXPECT_TRUE(prompts.isEmpty());
}

// With decoders made ready ahead, an open takes the decoder that waits for
// its file (another then waits for the next) and does not wait for the
// calibration, which goes on meanwhile: a decoder that has its file before
// its limits is bounded once they are known, and stopped when they cannot
// be had.
TEST_F(OpenDecoderTest, AnOpenDoesNotWaitForTheCalibrationMadeAhead)
{
    build();
    const QString released = scratch.filePath(QStringLiteral("calibrate"));
    const auto release = [&](const char* how) {
        QFile told(released + QStringLiteral(".part"));
        return told.open(QIODevice::WriteOnly) && told.write(how) == 1 && told.rename(released);
    };
    const struct {
        const char* seam;      // besides the calibration held
        const char* released;  // what the calibration is then told
        const char* refusal;   // none: the file opens while the calibration is held
    } rows[] = {
        {"", "g", nullptr},
        {",fast,spin", "g", "ids_opentoomuchwork"},
        {",spin", "f", "ids_opennotstarted"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seam);
        // A file of its own each time: one already open is only shown.
        const QString name = QStringLiteral("ahead%1.png").arg(&row - rows);
        const QString path = writeImage(name);
        QFile::remove(released);
        prompts.clear();
        const DecoderSeam seam("hold:" + QFile::encodeName(released) + row.seam);
        const DecoderKeeper keeper;
        // Ready: one still loading its readers on a loaded machine may be
        // too late to take the file, and be replaced.
        QList<pid_t> waiting;
        ASSERT_TRUE(waitUntil([&] {
            return (waiting = decodersOf(getpid(), "wait")).size() == 1 && readyForCommand(waiting[0]);
        }));
        QSignalSpy told(window->pictureOpener(), &PictureOpener::opened);
        window->onShowImage(QFileInfo(path));
        if (!row.refusal) {
            ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
            EXPECT_EQ(titles().count(name), 1);
        } else {
            // Let go once the decoder has the file: an open that came after
            // the calibration failed would measure anew, and start none.
            ASSERT_TRUE(waitUntil([&] { return told.count() == 1 || decodingFile(waiting[0], path); }));
        }
        ASSERT_TRUE(release(row.released));
        ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
        // The waiting decoder took the file; once it is done, another waits
        // for the next.
        EXPECT_TRUE(waitUntil([&] { return ended(waiting[0]); }));
        ASSERT_TRUE(waitUntil([&] {
            const QList<pid_t> now = decodersOf(getpid(), "wait");
            return now.size() == 1 && now[0] != waiting[0];
        }));
        if (!row.refusal) {
            EXPECT_TRUE(prompts.isEmpty());
            continue;
        }
        ASSERT_EQ(prompts.size(), 1);
        const QString failed = decoderPath() + QStringLiteral(": its calibration failed");
        EXPECT_EQ(prompts[0].text, QByteArray(row.released) == "f"
                                       ? formatText(g_ml->value(row.refusal), {QDir::toNativeSeparators(path), failed})
                                       : refusal(row.refusal, path));
    }
}

// A decoder that took its file before the limits were measured is given
// the JPEG work they come to once they are: a JPEG whose scans come to far
// more is refused by what its markers show, not decoded until the
// processor limit stops it, nor given up as stalled for the time it waited
// for them.
TEST_F(OpenDecoderTest, ADecoderStartedBeforeTheLimitsGetsTheirJpegForesight)
{
    build();
    QImage grey(2000, 2000, QImage::Format_Grayscale8);
    grey.fill(128);
    const QString path = scratch.filePath(QStringLiteral("scans.jpg"));
    QFile crafted(path);
    ASSERT_TRUE(crafted.open(QIODevice::WriteOnly));
    crafted.write(picturebytes::reshaped(picturebytes::progressiveJpeg(grey), 8192, 299));
    crafted.close();
    const QString released = scratch.filePath(QStringLiteral("calibrate"));
    QFile::remove(released);
    // Fixed figures: the JPEG work told is the same on any machine, however
    // loaded, far under the file's.
    const DecoderPause pause(holdingPipe(), "hold:" + QFile::encodeName(released) + ",fixed,");
    const DecoderKeeper keeper;
    LogCapture log("kelvrix.picture");
    QSignalSpy told(window->pictureOpener(), &PictureOpener::opened);
    // The decoder holds at its read, its file taken while the calibration
    // is held; it is let go then, to wait for its JPEG work, and the
    // calibration longer than a decoder may make no progress: the wait was
    // none of the decoder's.
    auto releaser = std::async(std::launch::async, [&] {
        const bool let = DecoderPause::let(pause.hold());
        std::this_thread::sleep_for(std::chrono::seconds(6));
        return tellHeldCalibrations(released, 'g') && let;
    });
    window->onShowImage(QFileInfo(path));
    ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
    EXPECT_TRUE(releaser.get());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, refusal("ids_opentoomuchwork", path));
    EXPECT_TRUE(log.with(QStringLiteral("processor time")).isEmpty()) << qPrintable(log.lines().join('\n'));
}

// A picture whose decoding passes the allowance any picture has before the
// machine is measured (an arithmetic-coded JPEG counts its work as it is
// decoded) waits for the limits, and opens once they come, as it does
// when they are known.
TEST_F(OpenDecoderTest, APictureAskedBeforeTheLimitsOpensWhenItsWorkPassesTheEarlyAllowance)
{
    build();
    // Colour noise at the highest quality, arithmetic-coded: its markers
    // come under the early allowance, its decoding's work past it.
    const int side = 4200;
    const std::vector<unsigned char> jpeg = [&] {
        costly::Writer writer(side, 3);
        jpeg_compress_struct& info = writer.info;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 100, TRUE);
        info.arith_code = TRUE;
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_start_compress(&info, TRUE);
        std::mt19937 noise(7);
        std::vector<unsigned char> row(size_t(side) * 3);
        while (info.next_scanline < info.image_height) {
            for (unsigned char& sample : row)
                sample = static_cast<unsigned char>(noise());
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&info, &r, 1);
        }
        return writer.finish();
    }();
    const JpegLayout layout = jpegLayout(jpeg.data(), int64_t(jpeg.size()), jpegOpenWork());
    ASSERT_LT(layout.markedWork, jpegOpenWork());
    const QString path = scratch.filePath(QStringLiteral("noise.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size())), qint64(jpeg.size()));
    file.close();

    const QString released = scratch.filePath(QStringLiteral("calibrate"));
    QFile::remove(released);
    const DecoderSeam seam("hold:" + QFile::encodeName(released));
    const DecoderKeeper keeper;
    QList<pid_t> waiting;
    ASSERT_TRUE(waitUntil([&] { return (waiting = decodersOf(getpid(), "wait")).size() == 1; }));
    QSignalSpy told(window->pictureOpener(), &PictureOpener::opened);
    window->onShowImage(QFileInfo(path));
    // The calibration is held until the decoder, its file read, waits for
    // the limits on its command's socket (or the open has ended).
    ASSERT_TRUE(waitUntil([&] {
        return told.count() == 1
               || (bytesReadBy(waiting[0]) >= qint64(jpeg.size()) && readingFrom(waiting[0], kDecoderRequestFd));
    }));
    ASSERT_TRUE(tellHeldCalibrations(released, 'g'));
    ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
    EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("noise.jpg")});
}

// A waiting decoder that does not take its file at once (stopped) is
// replaced by one started for the file, which opens it.
TEST_F(OpenDecoderTest, AWaitingDecoderThatDoesNotTakeItsFileIsReplaced)
{
    build();
    const QString path = writeImage(QStringLiteral("taken.png"));
    const DecoderKeeper keeper;
    QList<pid_t> waiting;
    ASSERT_TRUE(waitUntil([&] { return (waiting = decodersOf(getpid(), "wait")).size() == 1; }));
    ASSERT_EQ(kill(waiting[0], SIGSTOP), 0);
    open(path);
    EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("taken.png")});
    EXPECT_TRUE(ended(waiting[0]));
}

// A waiting decoder that is gone when a file comes (killed meanwhile) is
// replaced by one started for the file.
TEST_F(OpenDecoderTest, AWaitingDecoderGoneIsReplaced)
{
    build();
    const QString path = writeImage(QStringLiteral("replaced.png"));
    const DecoderKeeper keeper;
    QList<pid_t> waiting;
    ASSERT_TRUE(waitUntil([&] { return (waiting = decodersOf(getpid(), "wait")).size() == 1; }));
    kill(waiting[0], SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return ended(waiting[0]); }));
    open(path);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("replaced.png")});
}

namespace {

// The memory a mapping of this process holds, by its smaps figures (kB).
struct Mapped {
    QByteArray range;  // start-end, as in /proc/self/maps
    int64_t rss = 0, anonymous = 0;
};

// The mappings of the memory files pictures come in.
QList<Mapped> pictureMappings()
{
    QList<Mapped> found;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return found;
    bool inPicture = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-') && !words[0].endsWith(':')) {
            inPicture = line.contains("memfd:kelvrix-picture");
            if (inPicture)
                found.push_back({words[0]});
        } else if (inPicture && words.size() >= 2 && words[0] == "Rss:") {
            found.back().rss = words[1].toLongLong() << 10;
        } else if (inPicture && words.size() >= 2 && words[0] == "Anonymous:") {
            found.back().anonymous = words[1].toLongLong() << 10;
        }
    }
    return found;
}

// A figure of /proc/self/status, in bytes.
int64_t statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).simplified().split(' ').value(0).toLongLong() << 10;
    return -1;
}

}  // namespace

// An open page holds one copy of its pixels: the memory file the decoder
// wrote them into, mapped, its pages the page's own (none copied into the
// program's private memory), and they are freed when the page closes.
TEST_F(OpenDecoderTest, APageHoldsOneCopyOfItsPixels)
{
    build();
    const QString path = scratch.filePath(QStringLiteral("large.jpg"));
    QImage large(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            row[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    ASSERT_TRUE(large.save(path, "jpeg", 50));
    large = QImage();
    const int64_t pixels = int64_t(8000) * 6000 * 4;
    const int64_t anonymousBefore = statusBytes("RssAnon:");
    open(path);
    ASSERT_EQ(titles(), QStringList{QStringLiteral("large.jpg")});
    const QList<Mapped> mapped = pictureMappings();
    ASSERT_EQ(mapped.size(), 1);
    // The memory file's own pages, through the mapping.
    QFile file(QStringLiteral("/proc/self/map_files/") + QString::fromLatin1(mapped[0].range));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    struct stat held {};
    ASSERT_EQ(fstat(file.handle(), &held), 0);
    file.close();
    const int64_t filePages = int64_t(held.st_blocks) * 512;
    EXPECT_GE(filePages, pixels);
    EXPECT_LT(filePages, pixels + pixels / 50);
    EXPECT_GE(mapped[0].rss, pixels);
    EXPECT_EQ(mapped[0].anonymous, 0);
    // Nor a copy elsewhere in the program.
    EXPECT_LT(statusBytes("RssAnon:") - anonymousBefore, pixels / 4);

    window->tabWidget()->closeWidgetAt(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pictureMappings().isEmpty());
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::Files | QDir::System);
    while (fds.hasNext())
        EXPECT_FALSE(QFileInfo(fds.next()).symLinkTarget().contains(QStringLiteral("kelvrix-picture")));
}

// A decoder that took its file before the limits were measured is held to
// the JPEG work they come to once it is told, not to the allowance any
// picture has before: a picture whose markers need more than that
// allowance opens when the work told is more still, and is refused by its
// markers, none of it decoded, when the work told is less. Fixed figures,
// the costliest picture a minute: the work told is the same on any
// machine, and the processor limit far past what decoding the picture
// takes.
TEST_F(OpenDecoderTest, TheJpegWorkToldDecidesAPictureTakenBeforeTheLimits)
{
    build();
    // Flat grey, its last scan repeated: its markers come to a little more
    // than the early allowance, and it decodes well within the limit.
    QImage grey(4096, 4096, QImage::Format_Grayscale8);
    grey.fill(128);
    const QByteArray jpeg = picturebytes::reshaped(picturebytes::progressiveJpeg(grey), 0, 90);
    const int64_t marked =
        jpegLayout(reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), int64_t(1) << 50).markedWork;
    ASSERT_GT(marked, jpegOpenWork());
    const QString path = scratch.filePath(QStringLiteral("scans.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
    file.close();
    // The work the fixed figures come to; the calibration's grey JPEG
    // counted at another work, the work told in proportion.
    DecoderLimits fixed;
    {
        const DecoderSeam seam("fixed,costly");
        ASSERT_TRUE(decoderLimits(fixed));
    }
    const struct {
        const char* name;
        int64_t told;
        const char* refusal;  // none: it opens
    } rows[] = {
        {"less than its markers", (jpegOpenWork() + marked) / 2, "ids_opentoomuchwork"},
        {"more than its markers", 2 * marked, nullptr},
    };
    const QString released = scratch.filePath(QStringLiteral("calibrate"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts.clear();
        QFile::remove(released);
        const int64_t work = int64_t(1e6 * double(row.told) / double(fixed.jpegWork));
        const DecoderSeam seam("hold:" + QFile::encodeName(released) + ",fixed,costly,work:"
                               + QByteArray::number(qint64(work)));
        const DecoderKeeper keeper;
        const LogCapture log("kelvrix.picture");
        QSignalSpy told(window->pictureOpener(), &PictureOpener::opened);
        window->onShowImage(QFileInfo(path));
        // The calibration is held until the decoder, its file judged, waits
        // for the work on its command's socket (or the open has ended). On
        // a loaded machine that may be one started for the file rather
        // than the one that waited.
        ASSERT_TRUE(waitUntil([&] {
            const QList<pid_t> decoders = decodersOf(getpid(), "wait");
            return told.count() == 1 || std::any_of(decoders.begin(), decoders.end(), [](pid_t decoder) {
                       return readingFrom(decoder, kDecoderRequestFd);
                   });
        }));
        ASSERT_TRUE(tellHeldCalibrations(released, 'g'));
        ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
        DecoderLimits limits;
        ASSERT_TRUE(decoderLimits(limits));
        EXPECT_GT(limits.jpegWork, jpegOpenWork());
        EXPECT_EQ(limits.jpegWork < marked, bool(row.refusal)) << limits.jpegWork << " against " << marked;
        if (!row.refusal) {
            EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
            EXPECT_EQ(titles(), QStringList{QStringLiteral("scans.jpg")});
            continue;
        }
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, refusal(row.refusal, path));
        EXPECT_TRUE(log.with(QStringLiteral("processor")).isEmpty()) << qPrintable(log.lines().join('\n'));
    }
}

namespace {

// The processor time this process has taken, in whole seconds, rounded up.
rlim_t secondsTaken()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const int64_t us = (int64_t(used.ru_utime.tv_sec) + used.ru_stime.tv_sec) * 1000000 + used.ru_utime.tv_usec
                       + used.ru_stime.tv_usec;
    return rlim_t((us + 999999) / 1000000);
}

// The lines the picture floor tells, warnings and news, while this lives.
class PictureNews {
public:
    PictureNews()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            std::lock_guard<std::mutex> lock(s_mutex);
            if (context.category && QByteArray(context.category) == "kelvrix.picture")
                s_lines << text;
        });
    }
    ~PictureNews() { qInstallMessageHandler(m_previous); }
    PictureNews(const PictureNews&) = delete;
    PictureNews& operator=(const PictureNews&) = delete;
    QStringList with(const QString& text) const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines.filter(text);
    }

private:
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace

// Under a hard processor-time limit, a decoder that took its file before
// the limits were known (the calibration made ahead said to be under way
// all along) and spins stops itself a second short of the limit: the file
// takes too much work, no decoder crashed. The limit a couple of seconds
// past what this process has taken, which its decoders inherit.
TEST_F(OpenDecoderChild, DISABLED_SpinsIntoTheHardLimit)
{
    const rlim_t seconds = secondsTaken() + 2;
    const rlimit cpu{seconds, seconds};
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpu), 0);
    const DecoderSeam seam("spin");
    setMeasuringAhead(true);
    const LogCapture log("kelvrix.picture");
    EXPECT_EQ(decodePictureFile(file()).status, DecodedPicture::TooMuchWork);
    setMeasuringAhead(false);
    EXPECT_EQ(log.with(QStringLiteral("its decoder reached its own processor limit")).size(), 1)
        << qPrintable(log.lines().join('\n'));
}

TEST_F(OpenDecoderTest, ADecoderThatRunsIntoTheHardLimitTakesTooMuchWork)
{
    EXPECT_EQ(childRun("SpinsIntoTheHardLimit", writeImage(QStringLiteral("spun.png"))), 0);
}

// The calibration is no file of the user's: a soft processor-time limit
// the program runs under (and outlives, taking its signals) that is less
// than the calibration takes does not end it, under a hard limit past it.
// The calibration spins half a second longer than the soft limit its
// decoder inherits can be.
TEST_F(OpenDecoderChild, DISABLED_CalibratesUnderALowSoftLimit)
{
    signal(SIGXCPU, SIG_IGN);
    const rlimit cpu{1, 1000};
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpu), 0);
    // The kernel moves a soft limit this process is past a second on at
    // each signal, to the first whole second past what it has taken.
    const QByteArray spin = QByteArray::number(qint64(secondsTaken() + 1) * 1000 + 500);
    const DecoderSeam seam("calibrationspin:" + spin + ",fixed");
    DecoderLimits limits;
    QString reason;
    EXPECT_TRUE(decoderLimits(limits, &reason)) << qPrintable(reason);
    build();
    open(file());
    EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
    EXPECT_EQ(titles(), QStringList{QFileInfo(file()).fileName()});
}

TEST_F(OpenDecoderTest, TheCalibrationOutlivesASoftLimitBelowWhatItTakes)
{
    EXPECT_EQ(childRun("CalibratesUnderALowSoftLimit", writeImage(QStringLiteral("soft.png"))), 0);
}

// Under a hard limit near what a decoder's start and the costliest picture
// take (fixed figures, the picture a minute), by KELVRIX_CHILD_LIMIT:
// "stop", just past it, but not a second past, where a decoder stops
// itself; "noise", a second and more past it, but not a quarter, the
// calibration's noise; "room", three quarters past it, short of twice it.
TEST_F(OpenDecoderChild, DISABLED_OpensUnderAHardLimitNearTheCostliestPicture)
{
    const QByteArray row = qgetenv("KELVRIX_CHILD_LIMIT");
    DecoderLimits free;
    {
        const DecoderSeam seam("fixed,costly");
        ASSERT_TRUE(decoderLimits(free));
    }
    // Without a hard limit, twice what a decoder's start and the costliest
    // picture take, as the program counts them.
    const int64_t costliestMs = free.cpuNs / 2 / 1000000;
    const rlim_t seconds = row == "stop"    ? rlim_t(costliestMs / 1000 + 1)
                           : row == "noise" ? rlim_t(costliestMs / 1000 + 2)
                                            : rlim_t(costliestMs * 7 / 4 / 1000);
    const rlimit cpu{seconds, seconds};
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpu), 0);
    const DecoderSeam seam("fixed,costly");
    const PictureNews news;
    build();
    open(file());
    if (row != "room") {
        EXPECT_TRUE(titles().isEmpty());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, formatText(g_ml->value("ids_openprocessorlimit"),
                                              {QDir::toNativeSeparators(file()), QString::number(seconds)}));
        return;
    }
    EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
    EXPECT_EQ(titles(), QStringList{QFileInfo(file()).fileName()});
    // Held a second short of the limit, as the log says; a JPEG's work
    // judged by that limit.
    DecoderLimits limits;
    ASSERT_TRUE(decoderLimits(limits));
    EXPECT_EQ(limits.cpuNs, int64_t(seconds - 1) * 1000000000);
    EXPECT_NEAR(double(limits.jpegWork), double(free.jpegWork) * double(limits.cpuNs) / double(free.cpuNs),
                double(free.jpegWork) / 1e6);
    const QStringList said = news.with(QStringLiteral("picture decoders may take"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("picture decoders may take %1.00 s ").arg(seconds - 1)))
        << qPrintable(said[0]);
}

// A hard processor-time limit that leaves no room for the costliest
// picture, with the second short of it at which a decoder stops itself and
// the calibration's noise, is told as the limit, not as the file's fault;
// one that leaves room is the limit decoders are held to, that second
// short of it, and the one the log gives.
TEST_F(OpenDecoderTest, AHardLimitWithoutRoomForTheCostliestPictureIsToldAsTheLimit)
{
    const QString path = writeImage(QStringLiteral("near.png"));
    for (const char* limit : {"stop", "noise", "room"}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(childRun("OpensUnderAHardLimitNearTheCostliestPicture", path, limit), 0);
    }
}
