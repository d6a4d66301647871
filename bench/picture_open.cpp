// Opening a picture through File > Open in the shown main window, decoded in
// the decoder process (kelvrix-decode beside the benchmark), against the
// reference: the open as the window thread did it itself before, the same
// readers in this process (readImageFile, then the file's bytes read again
// and their maker note read), handing the same page maker the result. The
// reference is the same work minus the decoder process: its start, the
// file's descriptor and the shared reply, the watch over it and the hand-over
// from the opener's thread.
//
// The window is set up as the program sets itself up: its zoom steps and
// languages as the program's start names them (a page is fitted to the
// window), the texts, and a decoder keeper (DecoderKeeper) made before the
// window, which the program makes once at its start. Whatever the keeper
// does between opens (a decoder it starts ahead, waiting) is the program's
// and weighs on either way that runs meanwhile.
//
// BM_PictureOpen/<input>: an 8000 x 6000 photo-like colour picture (smooth
// shading, hard edges, a little noise) as JPEG (quality 90, Qt's writer), PNG
// (Qt's writer) and Deflate TIFF (RGB, 8 bits, libtiff's default strips); a
// 4096 x 4096 FITS of 16-bit integer samples (BITPIX 16 with the unsigned
// offset, BZERO 32768, one plane: the same kind of picture in grey with
// noise in the low bits, written by the program's FITS writer, which reads
// back as 24-bit RGB); and a 640 x 480 PNG, where the decoder's start
// shows. Each
// iteration opens the input once each way, in turn (which goes first
// alternates), so that the machine's load weighs on both alike: through the
// program, window->onShowImage() and events handled until the opener's end
// has reached the window (which makes the page first); the reference,
// readImageFile() and makerNoteOf() on the window thread, then
// window->onPictureOpened(). Events are handled for 20 ms before either
// open, so that it starts on a window with no paint still due (the page
// closed before). Right after either open, while the page is the window's
// current one, the page's canvas (the present widget) is repainted
// (repaint()): that paints at once all the window has due, the new page with
// it; its canvas's paint event is timed on its own, handled by a filter that
// calls the canvas's handler between two readings of the clocks. Then this
// process's memory and the decoders' are read, events are handled for 20 ms
// and the page is closed. Either open must end on a page of the picture's
// size whose canvas was painted over its visible area (its paint event
// seen), or the run fails (a refusal of the program's is in its log). One
// open each way before the first iteration loads what a session loads once
// (the image plugins, the opener's thread); the decoder's calibration is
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
//   meter_cpu_ms          the pause timer's own part of cpu_ms, as near as it
//                         can be told: what the window thread takes for the
//                         timer's ticks in an idle wait (measured once, over
//                         300 ms, before the iterations) a millisecond,
//                         times wall_ms; the reference's window thread is
//                         busy all through its open and takes no ticks
//   program_cpu_ratio     (cpu_ms - meter_cpu_ms) / ref_cpu_ms: the open's
//                         work without the benchmark's own instrument
//   pause_ms, ref_pause_ms the window thread's longest pause in the open
//   paint_ms, ref_paint_ms the page's first paint: its canvas's paint event,
//                         the visible part of the picture drawn at the
//                         page's zoom (fitted to the window) with the
//                         background around it
//   paint_cpu_ms, ref_paint_cpu_ms  CPU of every thread of this process
//                         over that paint event
//   paint_faults, ref_paint_faults  minor page faults this process took
//                         in it (memory first touched, or copied)
//   window_paint_ms, ref_window_paint_ms  the whole repaint() call: all the
//                         window had due with the new page (its tab, bars
//                         and panels), and the window's image put out
// and the memory, read after the first paint, the page open, in MiB:
//   page_mb               the memory the page's pixels take, each copy
//                         counted once: in the mappings of the reply's
//                         memory file (memfd:kelvrix-picture), the pages
//                         copied privately (smaps' Anonymous) and the memory
//                         file's own pages (its st_blocks, whether mapped or
//                         not: without the right to open it through
//                         /proc/self/map_files, only its pages mapped, said
//                         once on the error output); and the resident pages
//                         of the picture's rows where they lie outside such
//                         a mapping
//   ref_page_mb           the resident pages of the picture's rows (on the
//                         heap) after the in-process open
//   rss_mb, ref_rss_mb    this process's resident memory (RssAnon + RssFile
//                         + RssShmem) after the open less before it, plus the
//                         memory file's pages that no mapping of this process
//                         shows (held, yet in no process's figures)
//   decoders_rss_mb       the resident memory (VmRSS, their libraries' pages
//                         too) of the decoder processes alive after the open
//                         through the program (a child of this process whose
//                         program is kelvrix-decode: one the keeper holds
//                         waiting), counted whole, not as a difference
//   rss_extra_mb          rss_mb + decoders_rss_mb - ref_rss_mb
// The build before held one copy of the pixels: 8000 x 6000 x 4 bytes (about
// 183 MiB) as 32-bit pixels, 8000 x 6000 x 3 (137 MiB) as 24-bit.
//
// BM_FirstOpen: a run of the program's first open beside a later one. A run
// of the program is a process of its own: the benchmark starts itself again
// (KELVRIX_FIRST_OPEN set to the way), and that child sets itself up as the
// program's start does (its attributes, the application object, the camera
// libraries, the texts, a DecoderKeeper, the main window with the camera
// libraries attached, maximized and shown), opens the 640 x 480 PNG through
// File > Open as soon as the window is exposed, closes its page, handles
// events for half a second as a user takes a moment (a tenth in the short
// run), and opens it again.
// The reference child does the same without the keeper and opens in this
// process as the reference above. Each iteration runs one child each way,
// which goes first alternating. Counters, means over the iterations:
//   first_ms, ref_first_ms     the first open, as wall_ms above
//   later_ms, ref_later_ms     the second open
//   first_extra_ms             first_ms - ref_first_ms
//   later_extra_ms             later_ms - ref_later_ms
//   first_cpu_ms, ref_first_cpu_ms, later_cpu_ms, ref_later_cpu_ms  as
//                              cpu_ms above, over each open (the child's
//                              threads and the decoders it reaped meanwhile)
//   shown_ms, ref_shown_ms     from starting the child to its window exposed
//   run_cpu_ms, ref_run_cpu_ms CPU of the whole child over its run, its
//                              decoders and calibration included
// A child whose open did not end on a page of the picture's size fails the
// run, its error output printed.
//
// KELVRIX_BENCH_SHORT makes the large picture 2000 x 1500, the FITS 1024 x
// 1024, and one iteration each (one child each way), without the opens
// before it.
#include "benchend.h"
#include "benchwindow.h"
#include "photo.h"
#include "residentmemory.h"
#include "twowaycost.h"
#include "windowpause.h"

#include "app/lxtabwidget.h"
#include "app/mainwindow.h"
#include "base/globals.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "picture/cfits.h"
#include "picture/exifnote.h"
#include "picture/decoderkeeper.h"
#include "picture/decoderlimits.h"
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
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

constexpr double kMiB = 1024.0 * 1024.0;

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

// A grey 16-bit FITS of the photo: its brightness in the high byte, noise
// in the low one, as a camera's samples have it.
bool writeFits(const QString& path, int side)
{
    const QImage photo = benchPhoto(side, side);
    std::vector<uint16_t> samples(static_cast<size_t>(side) * static_cast<size_t>(side));
    uint32_t grain = 54321;
    for (int y = 0; y < side; ++y) {
        const uchar* row = photo.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            const uchar* p = row + 3 * x;
            grain = grain * 1664525u + 1013904223u;
            samples[size_t(y) * size_t(side) + size_t(x)] =
                uint16_t((77 * p[0] + 150 * p[1] + 29 * p[2]) + (grain >> 24));
        }
    }
    return CFits::io().write(QFile::encodeName(path).constData(), side, side, samples.data(), 1, 16);
}

const char* const kInputNames[] = {"jpeg", "png", "tiff_deflate", "fits_16bit", "png_640x480"};

struct Input {
    QString path;
    QSize size;
};

// The settings the program's start gives before it builds its window.
void takeProgramSettings()
{
    g_langcnt = 19;
    g_zoomcnt = 12;
}

// The main window as a run of the program has it, with the tallies of its
// opens: made once a run for BM_PictureOpen, once a child for BM_FirstOpen.
struct Session {
    std::unique_ptr<MapLoader> texts;
    std::unique_ptr<DecoderKeeper> keeper;
    std::unique_ptr<MainWindow> window;
    int prompts = 0;            // refusals shown in the open at hand
    int told = 0;               // opens the opener told the end of
    DecodedPicture::Status lastStatus = DecodedPicture::Unreadable;

    Session()
    {
        takeProgramSettings();
        LxMessageBox::setAnswerFunction([this](const QString&, unsigned, unsigned) {
            ++prompts;
            return unsigned(MSG_NO);
        });
    }

    ~Session()
    {
        window.reset();
        keeper.reset();
        LxMessageBox::setAnswerFunction(nullptr);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The texts, and the keeper when asked for, in the order the program's
    // start makes them.
    void begin(bool withKeeper)
    {
        texts = std::make_unique<MapLoader>();
        if (withKeeper)
            keeper = std::make_unique<DecoderKeeper>();
    }

    // The window, shown; whether it was exposed. asStarted: as the program's
    // start shows it (camera libraries attached, maximized, the
    // application's events filtered by it), else at a size of its own.
    bool showWindow(bool asStarted)
    {
        window = std::make_unique<MainWindow>();
        if (asStarted) {
            window->attachCameraLibraries();
            window->setWindowState(Qt::WindowMaximized);
            QCoreApplication::instance()->installEventFilter(window.get());
        } else {
            window->resize(1600, 1000);
        }
        window->show();
        const bool exposed = handleEventsUntil(
            [this] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000);
        QObject::connect(window->pictureOpener(), &PictureOpener::opened, window.get(),
                         [this](const QString&, const DecodedPicture& picture) {
                             ++told;
                             lastStatus = picture.status;
                         });
        return exposed;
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

    LxImageView* page(const QString& path) const
    {
        const int index = pageOf(path);
        return index < 0 ? nullptr : qobject_cast<LxImageView*>(window->tabWidget()->widget(index));
    }

    // Closes the file's page; whether it was there holding a picture of the size.
    bool closePage(const QString& path, QSize size)
    {
        const int index = pageOf(path);
        if (index < 0)
            return false;
        LxImageView* view = page(path);
        const bool right = view && view->canvas()->image().size() == size;
        window->tabWidget()->closeWidgetAt(index);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return right && pageOf(path) < 0;
    }
};

// The window, shown, and the inputs, made once a run and ended after the
// last benchmark.
struct Program {
    BenchWindowSetup setup;
    QTemporaryDir scratch;
    Session session;
    std::vector<Input> inputs;
    const char* failure = "the camera libraries are not beside the benchmark";

    Program()
    {
        if (!setup.ready())
            return;
        failure = "the inputs could not be written";
        const QSize large = shortRun() ? QSize(2000, 1500) : QSize(8000, 6000);
        const int fitsSide = shortRun() ? 1024 : 4096;
        const QImage big = benchPhoto(large.width(), large.height());
        const auto path = [this](const char* name) { return scratch.filePath(QLatin1String(name)); };
        QImageWriter jpeg(path("photo.jpg"), "jpeg");
        jpeg.setQuality(90);
        QImageWriter png(path("photo.png"), "png");
        QImageWriter smallPng(path("small.png"), "png");
        if (!jpeg.write(big) || !png.write(big) || !writeTiff(big, path("photo.tif"))
            || !writeFits(path("photo.fits"), fitsSide) || !smallPng.write(benchPhoto(640, 480)))
            return;
        // In the order of kInputNames.
        inputs = {{path("photo.jpg"), large},
                  {path("photo.png"), large},
                  {path("photo.tif"), large},
                  {path("photo.fits"), QSize(fitsSide, fitsSide)},
                  {path("small.png"), QSize(640, 480)}};

        session.begin(true);
        DecoderLimits limits;
        decoderLimits(limits);
        std::fprintf(stderr, "decoder limits: %.3f s of processor time, %lld MB of memory\n",
                     double(limits.cpuNs) / 1e9, static_cast<long long>(limits.memoryBytes >> 20));
        failure = "no decoder beside the benchmark";
        if (limits.cpuNs <= 0)
            return;
        failure = "the window was not shown";
        if (!session.showWindow(false))
            return;
        failure = nullptr;
    }

    static Program& get() { return keptUntilBenchEnd<Program>(); }
};

struct Opened {
    Cost cost;
    double pauseMs = 0;
    bool ok = false;
    // The page's first paint: the canvas's, and all the window painted with it.
    Cost paint;
    Cost windowPaint;
    double paintFaults = 0;
    // The memory with the page open, in bytes (see the counters above).
    double pageBytes = 0;
    double rssBytes = 0;
    double decodersBytes = 0;
    Opened& operator+=(const Opened& o)
    {
        cost += o.cost;
        pauseMs += o.pauseMs;
        paint += o.paint;
        windowPaint += o.windowPaint;
        paintFaults += o.paintFaults;
        pageBytes += o.pageBytes;
        rssBytes += o.rssBytes;
        decodersBytes += o.decodersBytes;
        return *this;
    }
};

// Through File > Open: the decoder process, by the opener's thread.
Opened openThroughProgram(Session& session, PauseMeter& meter, const Input& input)
{
    Opened o;
    const int told = session.told;
    meter.start();
    const CostMeter cost;
    session.window->onShowImage(QFileInfo(input.path));
    // The window makes the page, or says why not, before the opener's end reaches us.
    const bool ended = handleEventsUntil([&] { return session.told > told; }, 120000);
    o.cost = cost.stop();
    o.pauseMs = meter.stop();
    o.ok = ended && session.lastStatus == DecodedPicture::Ok && session.pageOf(input.path) >= 0;
    return o;
}

// The reference: the readers in this process, on the window thread, as the
// build before opened the file, then the same page.
Opened openInProcess(Session& session, PauseMeter& meter, const Input& input)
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
    session.window->onPictureOpened(input.path, decoded);
    o.cost = cost.stop();
    o.pauseMs = meter.stop();
    o.ok = read.status == ImageFileRead::Ok && session.pageOf(input.path) >= 0;
    return o;
}

// Times a widget's paint events: each is handled here, by the widget's
// own handler, between two readings of the clocks; the area they covered.
class PaintTimer : public QObject {
public:
    int paints = 0;
    QRegion painted;
    Cost cost;
    double faults = 0;  // minor page faults: memory first touched, or copied
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        ++paints;
        painted += static_cast<QPaintEvent*>(event)->region();
        const double faultsBefore = minorFaults();
        const CostMeter meter;
        watched->event(event);
        cost += meter.stop();
        faults += minorFaults() - faultsBefore;
        return true;
    }

    static double minorFaults()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_minflt);
    }
};

// The page's first paint, at once: the window's region that awaits its
// paint, the page's canvas all of it. False when no paint covering the
// canvas's visible area reached it.
bool paintPage(Session& session, const Input& input, Opened& o)
{
    LxImageView* view = session.page(input.path);
    if (!view || session.window->tabWidget()->currentWidget() != view)
        return false;
    LxPresentWidget* canvas = view->canvas();
    const QRegion visible = canvas->visibleRegion();
    if (visible.isEmpty() || canvas->image().size() != input.size)
        return false;
    PaintTimer timer;
    canvas->installEventFilter(&timer);
    const CostMeter cost;
    canvas->repaint();
    o.windowPaint = cost.stop();
    canvas->removeEventFilter(&timer);
    o.paint = timer.cost;
    o.paintFaults = timer.faults;
    return timer.paints > 0 && (visible - timer.painted).isEmpty();
}

// This process's memory with the page open (the figures above), against
// its figures from before the open; false when the page's pixels were not
// all found in memory (a memory file whose pages cannot be read).
bool readMemory(Session& session, const Input& input, const ResidentMemory& before, bool withDecoders, Opened& o)
{
    const MemoryFileMappings reply = memoryFileMappings("memfd:kelvrix-picture");
    const ResidentMemory after = ownResidentMemory();
    static bool told = false;
    if (reply.unopened > 0 && !told) {
        told = true;
        std::fprintf(stderr, "the memory file cannot be opened through /proc/self/map_files (a right this "
                             "process lacks): its pages count as far as they are mapped\n");
    }
    const QImage& rows = session.page(input.path)->canvas()->image();
    const auto from = reinterpret_cast<uintptr_t>(rows.constBits());
    const auto bytes = size_t(rows.sizeInBytes());
    o.pageBytes = double(reply.anonymous + reply.filePages);
    if (!reply.holds(from, from + bytes))
        o.pageBytes += double(residentBytesOf(rows.constBits(), bytes));
    o.rssBytes = double(after.total() - before.total() + reply.unmappedFilePages());
    if (withDecoders)
        o.decodersBytes = double(childrenMemory("kelvrix-decode").resident);
    return o.pageBytes >= double(bytes);
}

// One open each way, in the order given, each painting and closing its page
// again; why one did not end on a page of the picture's size, or null.
const char* openBothWays(Session& session, PauseMeter& meter, const Input& input, bool ownFirst, Opened& own,
                         Opened& in)
{
    for (int step = 0; step < 2; ++step) {
        // The window's paints still due (the page closed before) are made
        // before the open starts, so that neither way's figures hold them.
        handleEventsFor(20);
        session.prompts = 0;
        const bool throughProgram = (step == 0) == ownFirst;
        const ResidentMemory before = ownResidentMemory();
        Opened& o = throughProgram ? own : in;
        o = throughProgram ? openThroughProgram(session, meter, input) : openInProcess(session, meter, input);
        if (!o.ok || session.prompts != 0)
            return throughProgram ? "the open through the decoder made no page (the log says why)"
                                  : "the in-process open made no page";
        if (!paintPage(session, input, o))
            return "the page's first paint did not cover its canvas";
        if (!readMemory(session, input, before, throughProgram, o))
            return "the page's pixels were not all found in memory";
        handleEventsFor(20);
        if (!session.closePage(input.path, input.size))
            return "the page did not hold a picture of the input's size";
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
    // What the timer's ticks cost the window thread a millisecond of waiting.
    meter.start();
    const CostMeter idle;
    handleEventsFor(300);
    const Cost waited = idle.stop();
    meter.stop();
    const double meterCpuPerMs = waited.cpuMs / std::max(waited.wallMs, 1.0);
    Opened own, in, sum, ref;
    const auto bothWays = [&](bool ownFirst) {
        return openBothWays(program.session, meter, input, ownFirst, own, in);
    };
    const auto tally = [&] {
        state.SetIterationTime(own.cost.wallMs / 1e3);
        sum += own;
        ref += in;
    };
    if (!runInTurns(state, !shortRun(), bothWays, tally))
        return;
    reportCosts(state, sum.cost, ref.cost);
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["wall_extra_ms"] = (sum.cost.wallMs - ref.cost.wallMs) / n;
    const double meterMs = meterCpuPerMs * sum.cost.wallMs;
    state.counters["meter_cpu_ms"] = meterMs / n;
    state.counters["program_cpu_ratio"] = (sum.cost.cpuMs - meterMs) / std::max(ref.cost.cpuMs, 1e-9);
    state.counters["pause_ms"] = sum.pauseMs / n;
    state.counters["ref_pause_ms"] = ref.pauseMs / n;
    state.counters["paint_ms"] = sum.paint.wallMs / n;
    state.counters["ref_paint_ms"] = ref.paint.wallMs / n;
    state.counters["paint_cpu_ms"] = sum.paint.cpuMs / n;
    state.counters["ref_paint_cpu_ms"] = ref.paint.cpuMs / n;
    state.counters["window_paint_ms"] = sum.windowPaint.wallMs / n;
    state.counters["ref_window_paint_ms"] = ref.windowPaint.wallMs / n;
    state.counters["paint_faults"] = sum.paintFaults / n;
    state.counters["ref_paint_faults"] = ref.paintFaults / n;
    state.counters["page_mb"] = sum.pageBytes / n / kMiB;
    state.counters["ref_page_mb"] = ref.pageBytes / n / kMiB;
    state.counters["rss_mb"] = sum.rssBytes / n / kMiB;
    state.counters["ref_rss_mb"] = ref.rssBytes / n / kMiB;
    state.counters["decoders_rss_mb"] = sum.decodersBytes / n / kMiB;
    state.counters["rss_extra_mb"] = (sum.rssBytes + sum.decodersBytes - ref.rssBytes) / n / kMiB;
}

// BM_FirstOpen's child: a run of the program with its first and a later open.

constexpr char kChildWay[] = "KELVRIX_FIRST_OPEN";           // "own" or "ref"
constexpr char kChildFile[] = "KELVRIX_FIRST_OPEN_FILE";      // the picture to open
constexpr char kChildStarted[] = "KELVRIX_FIRST_OPEN_START";  // the parent's clock at the start, ns
constexpr char kChildFigures[] = "first-open figures:";

int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// What the child tells its parent on its standard output, one line.
struct RunFigures {
    Cost first, later;
    double shownMs = 0;
    double runCpuMs = 0;  // the parent's figure, from the child's end
};

// Why the child's run failed, or null, with its figures printed.
const char* childRun(bool throughProgram, const Input& input)
{
    // As the program's start: its attributes before the application object,
    // which BenchWindowSetup makes with the settings kept apart.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    BenchWindowSetup setup;
    if (!setup.ready())
        return "the camera libraries are not beside the benchmark";
    Session session;
    session.begin(throughProgram);
    if (!session.showWindow(true))
        return "the window was not exposed";
    const char* started = std::getenv(kChildStarted);
    RunFigures figures;
    figures.shownMs = started ? double(steadyNs() - std::atoll(started)) / 1e6 : 0;
    PauseMeter meter;
    const auto open = [&](Cost& cost) {
        session.prompts = 0;
        const Opened o =
            throughProgram ? openThroughProgram(session, meter, input) : openInProcess(session, meter, input);
        cost = o.cost;
        return o.ok && session.prompts == 0 && session.closePage(input.path, input.size);
    };
    if (!open(figures.first))
        return "the first open made no page of the picture's size";
    handleEventsFor(shortRun() ? 100 : 500);
    if (!open(figures.later))
        return "the later open made no page of the picture's size";
    std::printf("%s %.4f %.4f %.4f %.4f %.4f\n", kChildFigures, figures.first.wallMs, figures.first.cpuMs,
                figures.later.wallMs, figures.later.cpuMs, figures.shownMs);
    std::fflush(stdout);
    return nullptr;
}

void BM_FirstOpenChild(benchmark::State& state)
{
    const bool throughProgram = std::strcmp(std::getenv(kChildWay), "own") == 0;
    Input input;
    input.path = QFile::decodeName(std::getenv(kChildFile) ? std::getenv(kChildFile) : "");
    input.size = QSize(640, 480);
    for (auto _ : state) {
        if (const char* failed = childRun(throughProgram, input)) {
            std::fprintf(stderr, "first open's child: %s\n", failed);
            state.SkipWithError(failed);
        }
    }
}

// The picture the children open, and a file for their error output.
struct FirstOpenInput {
    QTemporaryDir scratch;
    QString path = scratch.filePath(QStringLiteral("small.png"));
    QString errors = scratch.filePath(QStringLiteral("child-errors.txt"));
    bool written = QImageWriter(path, "png").write(benchPhoto(640, 480));
};

// Starts this benchmark again as the child of the way, and takes its figures;
// why it failed, or null.
const char* runChild(bool throughProgram, const FirstOpenInput& input, RunFigures& figures)
{
    static char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "this benchmark's own path cannot be read";
    self[length] = '\0';
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "no pipe for the child's figures";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const QByteArray errors = QFile::encodeName(input.errors);
    posix_spawn_file_actions_addopen(&actions, 2, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KELVRIX_FIRST_OPEN", 18) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(kChildWay) + "=" + (throughProgram ? "own" : "ref"));
    env.push_back(std::string(kChildFile) + "=" + QFile::encodeName(input.path).toStdString());
    env.push_back(std::string(kChildStarted) + "=" + std::to_string(steadyNs()));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {self, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return "the child could not be started";
    }
    std::string out;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
    for (;;) {
        pollfd wait {fds[0], POLLIN, 0};
        const int left = int(std::max(0.0, msBetween(Clock::now(), deadline)));
        if (poll(&wait, 1, left) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    figures.runCpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
                       + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
    const size_t at = out.find(kChildFigures);
    const bool parsed = at != std::string::npos
                      && std::sscanf(out.c_str() + at + sizeof kChildFigures - 1, "%lf %lf %lf %lf %lf",
                                     &figures.first.wallMs, &figures.first.cpuMs, &figures.later.wallMs,
                                     &figures.later.cpuMs, &figures.shownMs)
                             == 5;
    if (parsed && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return nullptr;
    QFile said(input.errors);
    if (said.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "the %s child's error output:\n%s\n", throughProgram ? "program's" : "reference",
                     said.readAll().right(4000).constData());
    return throughProgram ? "the program's child did not open the picture (its output above)"
                          : "the reference child did not open the picture (its output above)";
}

void BM_FirstOpen(benchmark::State& state)
{
    FirstOpenInput& input = keptUntilBenchEnd<FirstOpenInput>();
    if (!input.written) {
        state.SkipWithError("the input could not be written");
        return;
    }
    RunFigures own, in;
    RunFigures sum, ref;
    double shown = 0, refShown = 0;
    const auto bothWays = [&](bool ownFirst) -> const char* {
        for (int step = 0; step < 2; ++step) {
            const bool throughProgram = (step == 0) == ownFirst;
            if (const char* failed = runChild(throughProgram, input, throughProgram ? own : in))
                return failed;
        }
        return nullptr;
    };
    const auto tally = [&] {
        state.SetIterationTime(own.first.wallMs / 1e3);
        sum.first += own.first;
        sum.later += own.later;
        ref.first += in.first;
        ref.later += in.later;
        shown += own.shownMs;
        refShown += in.shownMs;
        sum.runCpuMs += own.runCpuMs;
        ref.runCpuMs += in.runCpuMs;
    };
    if (!runInTurns(state, false, bothWays, tally))
        return;
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["first_ms"] = sum.first.wallMs / n;
    state.counters["ref_first_ms"] = ref.first.wallMs / n;
    state.counters["later_ms"] = sum.later.wallMs / n;
    state.counters["ref_later_ms"] = ref.later.wallMs / n;
    state.counters["first_extra_ms"] = (sum.first.wallMs - ref.first.wallMs) / n;
    state.counters["later_extra_ms"] = (sum.later.wallMs - ref.later.wallMs) / n;
    state.counters["first_cpu_ms"] = sum.first.cpuMs / n;
    state.counters["ref_first_cpu_ms"] = ref.first.cpuMs / n;
    state.counters["later_cpu_ms"] = sum.later.cpuMs / n;
    state.counters["ref_later_cpu_ms"] = ref.later.cpuMs / n;
    state.counters["shown_ms"] = shown / n;
    state.counters["ref_shown_ms"] = refShown / n;
    state.counters["run_cpu_ms"] = sum.runCpuMs / n;
    state.counters["ref_run_cpu_ms"] = ref.runCpuMs / n;
}

const bool registered = [] {
    // A child of BM_FirstOpen runs its one run and nothing else.
    if (std::getenv(kChildWay)) {
        benchmark::RegisterBenchmark("BM_FirstOpenChild", BM_FirstOpenChild)->Iterations(1);
        return true;
    }
    for (int i = 0; i < int(std::size(kInputNames)); ++i)
        benchmark::RegisterBenchmark((std::string("BM_PictureOpen/") + kInputNames[i]).c_str(), BM_PictureOpen, i)
            ->Iterations(shortRun() ? 1 : 5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FirstOpen", BM_FirstOpen)
        ->Iterations(shortRun() ? 1 : 5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
