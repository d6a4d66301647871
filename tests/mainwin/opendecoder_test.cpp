// Opening a picture runs its decoding in a process apart: a decoder that
// aborts, spins, eats memory, or reads a file that another program cuts
// meanwhile ends in a refusal that says which, and the window goes on (it
// opens the next picture). No decoder outlives its open.
#include "mainwinfixture.h"

#include "base/textformat.h"
#include "picture/picturedecoder.h"
#include "picture/picturereader.h"
#include "logcapture.h"

#include <QDir>
#include <QDirIterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace {

// The decoder processes this test process has started and not yet reaped.
int decodersAlive()
{
    int alive = 0;
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        QFile stat(procs.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (close > 0 && rest.size() > 1 && rest[1].toLongLong() == getpid() && text.contains("(kelvrix-decode)"))
            ++alive;
    }
    return alive;
}

// The decoder stands for one gone wrong while it lives.
class DecoderSeam {
public:
    explicit DecoderSeam(const QByteArray& what) { qputenv("KELVRIX_DECODER_SEAM", what); }
    ~DecoderSeam() { qunsetenv("KELVRIX_DECODER_SEAM"); }
};

class OpenDecoderTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(decodersAlive(), 0);
        MainWindowTest::TearDown();
    }
    // A FIFO the decoder waits on halfway through its read (see DecoderSeam).
    QString holdingPipe() const
    {
        const QString pipe = scratch.filePath(QStringLiteral("hold"));
        EXPECT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        return pipe;
    }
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
        {"spin", "ids_opentoomuchwork"},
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

// Another program cuts the file halfway through the decoder's read: the
// decoder is held there until the file is cut.
TEST_F(OpenDecoderTest, AFileCutWhileItIsReadIsTold)
{
    build();
    const QString path = writeImage(QStringLiteral("cut.png"), QSize(600, 400));
    const QString pipe = holdingPipe();
    const DecoderSeam seam("pause:" + QFile::encodeName(pipe));
    // The decoder opens the pipe once it has read the file's first bytes;
    // this open waits for that.
    auto cutter = std::async(std::launch::async, [&] {
        const int held = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_CLOEXEC);
        const bool cut = ::truncate(QFile::encodeName(path).constData(), 5000) == 0;
        const bool let = held >= 0 && ::write(held, "x", 1) == 1;
        if (held >= 0)
            ::close(held);
        return cut && let;
    });
    open(path);
    EXPECT_TRUE(cutter.get());
    EXPECT_TRUE(titles().isEmpty());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, refusal("ids_openchanged", path));
}

// A JBIG-compressed TIFF is refused before anything of it is decoded: the
// JBIG library ends the process that asks it for a size it cannot allocate.
// This one declares 3,523,231,744 x 16,384 pixels in a 16 x 16 picture.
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
        EXPECT_EQ(readImageFile(path).status, ImageFileRead::Unreadable);
        EXPECT_EQ(log.with(QStringLiteral("cannot read %1: JBIG-compressed TIFFs are not opened").arg(path)).size(), 1)
            << qPrintable(log.lines().join('\n'));
    }
    open(path);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, refusal("ids_openfilefail", path));
}

// A window that goes while a picture decodes leaves no decoder behind: the
// decoder is held in its read until the window has gone.
TEST_F(OpenDecoderTest, AWindowClosedWhileAPictureDecodesLeavesNoDecoder)
{
    build();
    const QString path = writeImage(QStringLiteral("held.png"), QSize(600, 400));
    const QString pipe = holdingPipe();
    const DecoderSeam seam("pause:" + QFile::encodeName(pipe));
    window->onShowImage(QFileInfo(path));
    // Opens once the decoder waits in its read.
    const int held = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_EQ(decodersAlive(), 1);
    window.reset();
    EXPECT_EQ(decodersAlive(), 0);
    ::close(held);
}
