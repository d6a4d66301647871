// Opening a picture through File > Open in the shown main window, decoded in
// the decoder process (kelvrix-decode beside the benchmark), against the
// reference: the open as the window thread did it itself before, the same
// readers in this process (readImageFile, then the file's bytes read again
// and their maker note read), handing the same page maker the result. The
// reference is the same work minus the decoder process: its start, the
// file's descriptor and the shared reply, the watch over it and the hand-over
// from the opener's thread.
//
// BM_PictureOpen/<input>: an 8000 x 6000 photo-like colour picture (smooth
// shading, hard edges, a little noise) as JPEG (quality 90, Qt's writer), PNG
// (Qt's writer) and Deflate TIFF (RGB, 8 bits, libtiff's default strips), and
// a 640 x 480 PNG, where the decoder's start shows. Each iteration opens the
// input once each way, in turn (which goes first alternates), so that the
// machine's load weighs on both alike: through the program,
// window->onShowImage() and events handled until the opener's end has reached
// the window (which makes the page first); the reference, readImageFile() and
// makerNoteOf() on the window thread, then window->onPictureOpened(). Either
// open must end on a page of the picture's size, or the run fails (a refusal
// of the program's is in its log); the page is closed before the next open.
// One open each way before the first iteration loads what a session loads
// once (the image plugins, the opener's thread); the decoder's calibration is
// made before, its figures printed once.
//
// Counters, the means over the iterations (the iteration's time is the
// open through the program):
//   wall_ms, ref_wall_ms  from the call to the page existing
//   wall_ratio            wall_ms / ref_wall_ms
//   wall_extra_ms         wall_ms - ref_wall_ms
//   cpu_ms, ref_cpu_ms    CPU of every thread of this process over that time
//                         plus the decoder processes' reaped meanwhile
//                         (user and system); the 1 ms pause timer's ticks
//                         while the window waits are in cpu_ms (a tick every
//                         millisecond of wall_ms)
//   cpu_ratio             cpu_ms / ref_cpu_ms
//   decoder_cpu_ms        the decoder processes' part of cpu_ms
//   pause_ms, ref_pause_ms the window thread's longest pause in the open
// KELVRIX_BENCH_SHORT makes the large picture 2000 x 1500 and one iteration,
// without the opens before it.
#include "benchend.h"
#include "benchwindow.h"
#include "photo.h"
#include "twowaycost.h"
#include "windowpause.h"

#include "app/lxtabwidget.h"
#include "app/mainwindow.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "picture/exifnote.h"
#include "picture/picturedecoder.h"
#include "picture/pictureopener.h"
#include "picture/picturereader.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

bool writeTiff(const QImage& image, const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<uchar> row(static_cast<size_t>(image.width()) * 3);
    bool written = true;
    for (int y = 0; y < image.height() && written; ++y) {
        std::copy_n(image.constScanLine(y), row.size(), row.data());
        written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}

const char* const kInputNames[] = {"jpeg", "png", "tiff_deflate", "png_640x480"};

struct Input {
    QString path;
    QSize size;
};

// The window, shown, and the inputs, made once a run and ended after the
// last benchmark.
struct Program {
    BenchWindowSetup setup;
    QTemporaryDir scratch;
    std::unique_ptr<MapLoader> texts;
    std::unique_ptr<MainWindow> window;
    std::vector<Input> inputs;
    int prompts = 0;            // refusals shown in the open at hand
    int told = 0;               // opens the opener told the end of
    DecodedPicture::Status lastStatus = DecodedPicture::Unreadable;
    const char* failure = "the camera libraries are not beside the benchmark";

    Program()
    {
        if (!setup.ready())
            return;
        failure = "the inputs could not be written";
        const QSize large = shortRun() ? QSize(2000, 1500) : QSize(8000, 6000);
        const QImage big = benchPhoto(large.width(), large.height());
        const auto path = [this](const char* name) { return scratch.filePath(QLatin1String(name)); };
        QImageWriter jpeg(path("photo.jpg"), "jpeg");
        jpeg.setQuality(90);
        QImageWriter png(path("photo.png"), "png");
        QImageWriter smallPng(path("small.png"), "png");
        if (!jpeg.write(big) || !png.write(big) || !writeTiff(big, path("photo.tif"))
            || !smallPng.write(benchPhoto(640, 480)))
            return;
        // In the order of kInputNames.
        inputs = {{path("photo.jpg"), large},
                  {path("photo.png"), large},
                  {path("photo.tif"), large},
                  {path("small.png"), QSize(640, 480)}};

        DecoderLimits limits;
        decoderLimits(limits);
        std::fprintf(stderr, "decoder limits: %.3f s of processor time, %lld MB of memory\n",
                     double(limits.cpuNs) / 1e9, static_cast<long long>(limits.memoryBytes >> 20));
        failure = "no decoder beside the benchmark";
        if (limits.cpuNs <= 0)
            return;

        texts = std::make_unique<MapLoader>();
        LxMessageBox::setAnswerFunction([this](const QString&, unsigned, unsigned) {
            ++prompts;
            return unsigned(MSG_NO);
        });
        window = std::make_unique<MainWindow>();
        window->resize(1600, 1000);
        window->show();
        handleEventsUntil([this] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000);
        QObject::connect(window->pictureOpener(), &PictureOpener::opened, window.get(),
                         [this](const QString&, const DecodedPicture& picture) {
                             ++told;
                             lastStatus = picture.status;
                         });
        failure = nullptr;
    }

    ~Program()
    {
        window.reset();
        LxMessageBox::setAnswerFunction(nullptr);
    }

    // The index of the page titled with the file's name; -1 for none.
    int pageOf(const QString& path) const
    {
        const QString title = QFileInfo(path).fileName();
        LxTabWidget* tabs = window->tabWidget();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title)
                return i;
        return -1;
    }

    // Closes the file's page; whether it was there holding a picture of the size.
    bool closePage(const QString& path, QSize size)
    {
        const int index = pageOf(path);
        if (index < 0)
            return false;
        auto* page = qobject_cast<LxImageView*>(window->tabWidget()->widget(index));
        const bool right = page && page->canvas()->image().size() == size;
        window->tabWidget()->closeWidgetAt(index);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return right && pageOf(path) < 0;
    }

    static Program& get() { return keptUntilBenchEnd<Program>(); }
};

struct Opened {
    Cost cost;
    double pauseMs = 0;
    bool ok = false;
};

// Through File > Open: the decoder process, by the opener's thread.
Opened openThroughProgram(Program& program, PauseMeter& meter, const Input& input)
{
    Opened o;
    const int told = program.told;
    meter.start();
    const CostMeter cost;
    program.window->onShowImage(QFileInfo(input.path));
    // The window makes the page, or says why not, before the opener's end reaches us.
    const bool ended = handleEventsUntil([&] { return program.told > told; }, 120000);
    o.cost = cost.stop();
    o.pauseMs = meter.stop();
    o.ok = ended && program.lastStatus == DecodedPicture::Ok && program.pageOf(input.path) >= 0;
    return o;
}

// The reference: the readers in this process, on the window thread, as the
// build before opened the file, then the same page.
Opened openInProcess(Program& program, PauseMeter& meter, const Input& input)
{
    Opened o;
    meter.start();
    const CostMeter cost;
    const ImageFileRead read = readImageFile(input.path);
    DecodedPicture decoded;
    decoded.status = read.status == ImageFileRead::Ok ? DecodedPicture::Ok : DecodedPicture::Unreadable;
    decoded.image = read.image;
    decoded.fitsKeys = read.fitsKeys;
    QFile file(input.path);
    if (read.status == ImageFileRead::Ok && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        makerNoteOf(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), decoded.makerNote);
    }
    program.window->onPictureOpened(input.path, decoded);
    o.cost = cost.stop();
    o.pauseMs = meter.stop();
    o.ok = read.status == ImageFileRead::Ok && program.pageOf(input.path) >= 0;
    return o;
}

// One open each way, in the order given, each closing its page again; why
// one did not end on a page of the picture's size, or null.
const char* openBothWays(Program& program, PauseMeter& meter, const Input& input, bool ownFirst, Opened& own,
                         Opened& in)
{
    const auto openedRight = [&](const Opened& o) {
        handleEventsFor(20);  // the page's first paint, outside the figures
        return o.ok && program.prompts == 0 && program.closePage(input.path, input.size);
    };
    for (int step = 0; step < 2; ++step) {
        program.prompts = 0;
        if ((step == 0) == ownFirst) {
            own = openThroughProgram(program, meter, input);
            if (!openedRight(own))
                return "the open through the decoder made no page of the picture's size (the log says why)";
        } else {
            in = openInProcess(program, meter, input);
            if (!openedRight(in))
                return "the in-process open made no page of the picture's size";
        }
    }
    return nullptr;
}

void BM_PictureOpen(benchmark::State& state, int which)
{
    Program& program = Program::get();
    if (program.failure) {
        state.SkipWithError(program.failure);
        return;
    }
    const Input& input = program.inputs[size_t(which)];
    PauseMeter meter;
    Opened own, in, sum, ref;
    const auto bothWays = [&](bool ownFirst) { return openBothWays(program, meter, input, ownFirst, own, in); };
    const auto tally = [&] {
        state.SetIterationTime(own.cost.wallMs / 1e3);
        sum.cost += own.cost;
        ref.cost += in.cost;
        sum.pauseMs += own.pauseMs;
        ref.pauseMs += in.pauseMs;
    };
    if (!runInTurns(state, !shortRun(), bothWays, tally))
        return;
    reportCosts(state, sum.cost, ref.cost);
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["wall_extra_ms"] = (sum.cost.wallMs - ref.cost.wallMs) / n;
    state.counters["pause_ms"] = sum.pauseMs / n;
    state.counters["ref_pause_ms"] = ref.pauseMs / n;
}

const bool registered = [] {
    for (int i = 0; i < 4; ++i)
        benchmark::RegisterBenchmark((std::string("BM_PictureOpen/") + kInputNames[i]).c_str(), BM_PictureOpen, i)
            ->Iterations(shortRun() ? 1 : 5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
