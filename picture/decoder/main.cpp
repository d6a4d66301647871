// The decoder process: reads one picture file the program hands it as an
// open descriptor, once, and decodes it from those bytes into a memory file
// the program gave it (decoderreply.h). The program bounds its processor
// time and memory as it runs and takes its end by a signal for a file that
// could not be decoded, so that no file can take the program down with it.
//
//   kelvrix-decode picture|note <program's pid> <processor seconds> <name> <JPEG work>
//   kelvrix-decode calibrate <program's pid> [ahead]
//   kelvrix-decode wait <program's pid> [now]
//
// A decoder started to wait ("wait") is ready before the program has a
// file for it: it reads the rest of its command (how many words follow, the
// task, the seconds, the name, the JPEG work and for a store the file whose
// entries are kept and the print they had (exifstore.h; empty when not
// known), each ended by a zero byte, and a store's files) from
// kDecoderRequestFd, then goes on as one started with them. A store is only
// asked so. A JPEG work of "later" is told there once the program knows it,
// and asked for only by a picture whose markers need more than any
// picture's may. A
// calibration made "ahead" of any open yields the processor to the
// program's own work.
//
// The descriptors it finds its files at are in decoderreply.h.
#include "picture/decoderreply.h"
#include "picture/exifnote.h"
#include "picture/exifstore.h"
#include "picture/jpegscans.h"
#include "picture/picturebudget.h"
#include "picture/picturelog.h"
#include "picture/picturereader.h"
#include "picture/referencepictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Ends now, without the exit handlers: the program waits for nothing else.
[[noreturn]] void end(int status)
{
    std::fflush(stderr);
    _exit(status);
}

int64_t clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The processor time this decoder has taken, all of it on this thread (the
// calibration and the seams' spinning start none). Not the process's
// clock: where the program runs under a processor-time limit, the kernel
// keeps the process's clock by its timer, which moves only at the
// scheduler's ticks (a few milliseconds), and a calibration's small
// pictures would be timed at nothing. The thread's own clock is exact.
int64_t processNs()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}

#ifdef KELVRIX_DECODER_SEAM
// Whether the tests asked for what among their comma-separated list.
bool seamAsks(const char* what)
{
    static const QList<QByteArray> asked = qgetenv("KELVRIX_DECODER_SEAM").split(',');
    return asked.contains(what);
}

// What follows the prefix in the first of the list that starts with it
// ("share:" gives the rate of "share:8192"); null when none does.
QByteArray seamValue(const char* prefix)
{
    for (const QByteArray& asked : qgetenv("KELVRIX_DECODER_SEAM").split(',')) {
        if (asked.startsWith(prefix))
            return asked.mid(int(std::strlen(prefix)));
    }
    return QByteArray();
}

// Spends so many milliseconds of its own processor time.
void spinFor(int64_t ms)
{
    const int64_t until = processNs() + ms * 1000000;
    while (processNs() < until) {
    }
}

// The tests' decoder (built apart, never beside the program) stands for one
// gone wrong when they ask it to.
void testSeam(const char* when)
{
    // The last of a list (those before it are asked for by name: see
    // calibrate() and piece()).
    static const QByteArray seam = qgetenv("KELVRIX_DECODER_SEAM").split(',').last();
    if (seam.isEmpty())
        return;
    if (std::strcmp(when, "decode") == 0) {
        if (seam == "abort")
            std::abort();
        if (seam == "spin") {
            for (volatile uint64_t i = 0;; ++i) {
            }
        }
        if (seam == "allocate") {
            for (;;)
                mmap(nullptr, size_t(64) << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        }
        if (seam == "stall") {
            for (;;)
                pause();
        }
        if (seam == "creep") {
            // Its file's first bytes over and over: bytes read, hardly any
            // processor time, no end.
            char head[4096];
            for (;;) {
                if (pread(kDecoderFileFd, head, sizeof head, 0) < 0)
                    end(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (seam.startsWith("spinfor:"))
            spinFor(seam.mid(8).toLongLong());
    } else if (std::strcmp(when, "calibrate") == 0) {
        if (seamAsks("calibration"))
            end(1);
        spinFor(seamValue("calibrationspin:").toLongLong());
        if (seamAsks("stall calibration")) {
            for (;;)
                pause();
        }
        // Held until the named file is there: it fails when the file
        // starts with 'f', and goes on otherwise.
        static const QList<QByteArray> asked = qgetenv("KELVRIX_DECODER_SEAM").split(',');
        for (const QByteArray& hold : asked) {
            if (!hold.startsWith("hold:"))
                continue;
            QFile told(QString::fromLocal8Bit(hold.mid(5)));
            while (!told.exists())
                usleep(2000);
            if (told.open(QIODevice::ReadOnly) && told.read(1) == "f")
                end(1);
        }
    } else if (seam.startsWith("pause:")) {
        // Halfway through the read: waits for a byte from the named pipe.
        const int fd = open(seam.constData() + 6, O_RDONLY | O_CLOEXEC);
        char byte = 0;
        if (fd >= 0 && read(fd, &byte, 1) < 0)
            end(1);
        if (fd >= 0)
            close(fd);
    }
}

// The calibration that makes the marker of "fast:<marker>" is fast; those
// made once it is there are the machine's own.
bool fastOnce()
{
    const QByteArray marker = seamValue("fast:");
    const int made = marker.isEmpty() ? -1 : open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return false;
    close(made);
    return true;
}

// The calibration's figures as the tests ask for them, measured or fixed.
void seamFigures(DecoderReply& reply)
{
    // A machine a thousand times as fast: the limits come to a fraction of
    // a second, and a decoder gone wrong is stopped at once.
    if (seamAsks("fast") || fastOnce()) {
        reply.calibrationStartNs /= 1000;
        reply.costliestNs /= 1000;
        reply.storeNsPerMiB = std::max<int64_t>(1, reply.storeNsPerMiB / 1000);
    }
    // Pictures that cost nothing: the limit comes to what a decoder's
    // start takes.
    if (seamAsks("lean"))
        reply.costliestNs = 1;
}
#else
void testSeam(const char*)
{
}
#endif

// A piece of the file at fd, at at.
ssize_t piece(int fd, char* into, size_t want, int64_t at)
{
#ifdef KELVRIX_DECODER_SEAM
    // A share under the file: "share:<bytes per second>" brings a read's
    // bytes all at once when the last of them came; "trickle:<ms>" brings
    // a byte a read, each after so many milliseconds.
    static const int64_t rate = seamValue("share:").toLongLong();
    static const int64_t trickleMs = seamValue("trickle:").toLongLong();
    if (trickleMs > 0) {
        want = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs));
    } else if (rate > 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(int64_t(want) * 1000000000 / rate));
    }
#endif
    return pread(fd, into, want, at);
}

// The program counts a read's bytes as the decoder's progress once the
// read returns (the kernel counts them then): the file is read in pieces
// that come within a fraction of a second, however slow its share, so that
// a share that delivers is not given up. A piece starts small, doubles
// after a read that came quickly and halves after a slow one.
constexpr int64_t kFirstPiece = 4096;
constexpr int64_t kLargestPiece = int64_t(1) << 20;
constexpr int64_t kQuickPieceNs = 100000000;
constexpr int64_t kSlowPieceNs = 500000000;

// How a read of a whole file went.
enum class Read { Whole, TooLarge, Failed, Cut, Changed };

// The whole file at fd, read once, into bytes: Changed when it changed
// while it was read (its size, its times), Cut when it ended before the
// size said, Failed (errno telling why) when it could not be read. enough,
// when given, tells from what has come how much of the file is all that is
// needed (-1: not yet); the rest is not read.
Read readWhole(int fd, QByteArray& bytes, const std::function<int64_t(const QByteArray&, int64_t)>& enough = {})
{
    struct stat before {};
    if (fstat(fd, &before) != 0)
        return Read::Failed;
    if (!S_ISREG(before.st_mode))
        return Read::Changed;
    if (before.st_size > pictureMemoryBudget())
        return Read::TooLarge;
    bytes = QByteArray(int(before.st_size), Qt::Uninitialized);
    int64_t at = 0;
    int64_t size = kFirstPiece;
    while (at < bytes.size()) {
        const size_t want = size_t(std::min<int64_t>(bytes.size() - at, size));
        const int64_t asked = clockNs(CLOCK_MONOTONIC);
        const ssize_t n = piece(fd, bytes.data() + at, want, at);
        const int64_t took = clockNs(CLOCK_MONOTONIC) - asked;
        if (n < 0)
            return Read::Failed;
        if (n == 0)
            return Read::Cut;
        if (took < kQuickPieceNs)
            size = std::min(size * 2, kLargestPiece);
        else if (took > kSlowPieceNs)
            size = std::max(size / 2, kFirstPiece);
        at += n;
        if (at == n && fd == kDecoderFileFd)
            testSeam("read");
        const int64_t needed = enough ? enough(bytes, at) : -1;
        if (needed >= 0 && needed <= at) {
            struct stat after {};
            if (fstat(fd, &after) != 0 || !fileUnchanged(before, after))
                return Read::Changed;
            bytes.truncate(int(needed));
            return Read::Whole;
        }
    }
    char more = 0;
    struct stat after {};
    if (pread(fd, &more, 1, at) != 0 || fstat(fd, &after) != 0 || !fileUnchanged(before, after))
        return Read::Changed;
    return Read::Whole;
}

// The whole file at fd as readWhole() reads it; the decoder ends telling
// that it changed when it did (or was cut) while it was read. Null, and
// tooLarge set, past the memory budget.
QByteArray wholeFile(int fd, bool& tooLarge)
{
    QByteArray bytes;
    const Read read = readWhole(fd, bytes);
    tooLarge = read == Read::TooLarge;
    switch (read) {
    case Read::Whole: return bytes;
    case Read::TooLarge: return QByteArray();
    case Read::Failed: end(1);
    case Read::Cut:
    case Read::Changed: end(kDecoderExitChanged);
    }
    end(1);
}

// A file cut under its mapping: reading past its new end is a SIGBUS,
// which ends the decoder as a file that changed while it was read.
void cutUnderTheMapping(int)
{
    _exit(kDecoderExitChanged);
}

// The program's own file just written, at fd, mapped as it lies rather than
// read: the EXIF step takes it whole. Null (and tooLarge set) past the
// memory budget; the decoder ends telling that it changed when it did
// while Exiv2 read it (changed() below, or cut under the mapping).
QByteArray mappedFile(int fd, bool& tooLarge, struct stat& before)
{
    signal(SIGBUS, cutUnderTheMapping);
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size <= 0)
        end(1);
    tooLarge = before.st_size > pictureMemoryBudget();
    if (tooLarge)
        return QByteArray();
    void* bytes = mmap(nullptr, size_t(before.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED)
        end(1);
    return QByteArray::fromRawData(static_cast<const char*>(bytes), int(before.st_size));
}

// The file at fd no longer as it stood.
bool changed(int fd, const struct stat& before)
{
    struct stat after {};
    return fstat(fd, &after) != 0 || !fileUnchanged(before, after);
}

// Writes the pieces at fd one after another from its start; 0, or the
// errno of the write that failed (a full disk).
int writeOut(int fd, const std::vector<QByteArray>& pieces)
{
    int64_t at = 0;
    for (const QByteArray& piece : pieces) {
        for (int64_t done = 0; done < piece.size();) {
            const ssize_t n = pwrite(fd, piece.constData() + done,
                                     size_t(std::min<int64_t>(piece.size() - done, int64_t(1) << 30)), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : ENOSPC;
            done += n;
            at += n;
        }
    }
    return 0;
}

// The regular file at path, opened at fd: 0, or why not, logged: an errno,
// or -1 for anything but a regular file (told without opening it: the open
// of a FIFO or a device waits for a writer, or never ends).
int openedAt(const char* path, int fd)
{
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISREG(st.st_mode) || st.st_mode == 0 ? errno : -1;
        qCWarning(lcPicture, "cannot read %s: %s", path, why > 0 ? strerror(why) : "not a regular file");
        return why;
    }
    const int opened = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    const int why = opened < 0 ? errno : -1;
    struct stat now {};
    if (opened < 0 || fstat(opened, &now) != 0 || !S_ISREG(now.st_mode) || dup2(opened, fd) != fd) {
        qCWarning(lcPicture, "cannot read %s: %s", path, opened < 0 ? strerror(why) : "not a regular file");
        if (opened >= 0)
            close(opened);
        return why;
    }
    if (opened != fd)
        close(opened);
    return 0;
}

// The entries' part (exifstore.h) of the file at path, whose entries a save
// keeps, into bytes; what became of them as the reply tells it. Not those
// of the file the picture came from (expected, when known) are none.
EntriesKept entriesOf(const char* path, const EntriesPrint& expected, QByteArray& bytes, int& error)
{
    const int why = openedAt(path, kDecoderKeepFromFd);
    if (why != 0) {
        error = why > 0 ? why : 0;
        return why > 0 ? EntriesKept::Unreadable : EntriesKept::Changed;
    }
    const Read read = readWhole(kDecoderKeepFromFd, bytes, [](const QByteArray& head, int64_t at) {
        return entriesPartEnd(head.constData(), at);
    });
    const char* lost = nullptr;
    EntriesKept kept = EntriesKept::Kept;
    switch (read) {
    case Read::Whole: break;
    case Read::Failed:
        error = errno > 0 ? errno : EIO;
        lost = strerror(error);
        kept = EntriesKept::Unreadable;
        break;
    case Read::TooLarge:
        // Not the file the picture came from: that one was opened.
        lost = "it is larger than the memory budget";
        error = expected.known() ? 0 : EFBIG;
        kept = expected.known() ? EntriesKept::Changed : EntriesKept::Unreadable;
        break;
    case Read::Cut: lost = "it was cut while it was read", kept = EntriesKept::Cut; break;
    case Read::Changed: lost = "it changed while it was read", kept = EntriesKept::Changed; break;
    }
    // A JPEG whose segments run past its end was cut.
    if (kept == EntriesKept::Kept && jpegScanStart(bytes.constData(), bytes.size()) == -1)
        lost = "it ends before its first scan", kept = EntriesKept::Cut;
    if (kept == EntriesKept::Kept && expected.known() && entriesPrint({bytes}) != expected)
        lost = "it is not the file the picture came from", kept = EntriesKept::Changed;
    if (kept != EntriesKept::Kept) {
        qCWarning(lcPicture, "the EXIF entries of %s are not kept: %s", path, lost);
        bytes.clear();
    }
    return kept;
}

// What the program sends through fd until it ends, up to the budget.
QByteArray streamed(int fd)
{
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            return bytes;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + n > pictureMemoryBudget())
            end(1);
        bytes.append(chunk, int(n));
    }
}

// The processor time of opening a picture file's bytes as a file is
// opened: read into fresh memory, decoded into a fresh reply's shared
// memory (or the heap, as a reply's picture is where a limit on the size
// of files keeps the memory file from growing), the system's part counted
// too. No file is written: the calibration holds under any such limit.
int64_t openNs(const QByteArray& file)
{
    const int shared = memfd_create("kelvrix-calibration-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (shared < 0 || nowhere < 0)
        end(1);
    const int64_t start = processNs();
    int64_t ns = 0;
    {
        ReplyWriter rows(shared, nowhere);
        const ImageFileRead read =
            readPicture(QByteArray(file.constData(), file.size()), QStringLiteral("calibration"),
                        [&](QSize size, QImage::Format format) { return rows.picture(size, format); });
        if (read.status != ImageFileRead::Ok)
            end(1);
        ns = processNs() - start;
    }
    close(shared);
    close(nowhere);
    return ns;
}

int64_t middle(std::vector<int64_t> times)
{
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return std::max<int64_t>(1, times[times.size() / 2]);
}

// This machine's speed as it is now, for the limits the program sets its
// decoders. Each of the pictures that cost the most processor time a pixel
// to open (a grey JPEG, its progressive and arithmetic-coded twins, a CMYK
// JPEG, an interlaced RGBA PNG, a TIFF in logarithmic luminance), small,
// opened as a file is, the middle of three opens: scaled to the most pixels
// a picture of its kind may have, the dearest is the costliest picture the
// program opens. The grey JPEG's time against the work its markers count
// tells the JPEG foresight's scale; the EXIF step of a save of a small TIFF,
// what that step costs a byte; and the time the decoder took to start, what
// every decoder pays besides.
void calibrate(DecoderReply& reply)
{
    reply.calibrationStartNs = processNs();
    const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    reply.baselineBytes = residentBytes(statm);
    if (statm >= 0)
        close(statm);
#ifdef KELVRIX_DECODER_SEAM
    // The same figures whatever the machine, so that a test knows its
    // limits; "slow" makes them those of a machine half as fast.
    if (seamAsks("fixed")) {
        const int64_t times = seamAsks("slow") ? 2 : 1;
        reply.calibrationStartNs = 100000000 * times;
        reply.costliestNs = (seamAsks("costly") ? int64_t(60) * 1000000000 : 100000000) * times;
        reply.calibrationNs = 1000000 * times;
        // "work:<n>": its grey JPEG's markers count n, which sets the JPEG
        // work the limits come to.
        const QByteArray work = seamValue("work:");
        reply.calibrationWork = work.isEmpty() ? 1000000 : work.toLongLong();
        reply.storeNsPerMiB = 200000000 * times;
        seamFigures(reply);
        return;
    }
    // A sliver of work in place of each picture and EXIF step, far less
    // than a scheduler's tick: its time is what the clock tells of it.
    if (seamAsks("sliver")) {
        std::vector<int64_t> slivers;
        for (int round = 0; round < 3; ++round) {
            const int64_t start = processNs();
            volatile uint64_t sum = 0;
            for (uint64_t i = 0; i < 100000; ++i)
                sum = sum + i * i;
            slivers.push_back(processNs() - start);
        }
        reply.calibrationNs = reply.costliestNs = reply.storeNsPerMiB = middle(slivers);
        reply.calibrationWork = 1000000;
        return;
    }
#endif
    constexpr int side = 512;
    constexpr int kinds = int(kReferenceKindCount);
    QByteArray references[kinds];
    std::vector<uchar> shades;
    int sampled = 0;
    for (int k = 0; k < kinds; ++k) {
        const ReferenceKind& kind = kReferenceKinds[size_t(k)];
        if (kind.channels != sampled)
            shades = photoSamples(side, side, sampled = kind.channels);
        references[k] = kind.make(shades, side);
        if (references[k].isEmpty())
            end(1);
    }
    const QByteArray& greyJpeg = references[0];
    reply.calibrationWork =
        jpegLayout(reinterpret_cast<const uchar*>(greyJpeg.constData()), greyJpeg.size(), jpegOpenWork()).work;
    std::vector<int64_t> times[kinds];
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < kinds; ++k)
            times[k].push_back(openNs(references[k]));
    }
    for (int k = 0; k < kinds; ++k) {
        const qint64 cap = pictureCap(references[k], QStringLiteral("calibration"));
        if (cap <= 0)
            end(1);
        const int64_t ns = middle(times[k]);
        if (k == 0)
            reply.calibrationNs = ns;
        reply.costliestNs = std::max(reply.costliestNs, int64_t(double(ns) * double(cap) / (double(side) * side)));
    }

    // The EXIF step of a save: a grey TIFF of 2 MiB with a block.
    QImage picture(2048, 1024, QImage::Format_Grayscale8);
    const std::vector<uchar> samples = photoSamples(picture.width(), picture.height(), 1);
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), samples.data() + size_t(y) * size_t(picture.width()), size_t(picture.width()));
    QBuffer tiff;
    tiff.open(QIODevice::WriteOnly);
    if (!QImageWriter(&tiff, "tiff").write(picture))
        end(1);
    const QByteArray block(4096, 'k');
    std::vector<int64_t> stores;
    for (int round = 0; round < 3; ++round) {
        const int64_t start = processNs();
        // Its new file copied out as the step writes it (into memory here:
        // no file is written).
        QByteArray written;
        if (storeExif(tiff.data(), QByteArray(), block,
                      [&](const std::vector<QByteArray>& pieces) {
                          for (const QByteArray& piece : pieces)
                              written.append(piece.constData(), piece.size());
                          return true;
                      })
            != ExifStored::Stored)
            end(1);
        stores.push_back(processNs() - start);
    }
    reply.storeNsPerMiB = int64_t(double(middle(stores)) * double(1 << 20) / double(tiff.data().size()));
#ifdef KELVRIX_DECODER_SEAM
    seamFigures(reply);
#endif
}

// The words of a command that has come whole (its first word counts the
// rest), and in at where what follows it starts; none while more is to come.
std::vector<QByteArray> commandIn(const QByteArray& bytes, int& at)
{
    std::vector<QByteArray> words;
    long count = -1;
    for (int from = 0;;) {
        const int nul = bytes.indexOf('\0', from);
        if (nul < 0)
            return {};
        const QByteArray word = bytes.mid(from, nul - from);
        from = nul + 1;
        if (count < 0) {
            bool counted = false;
            count = word.toLong(&counted);
            if (!counted || count < 1 || count > 64)
                end(2);
        } else {
            words.push_back(word);
        }
        if (long(words.size()) == count) {
            at = from;
            return words;
        }
    }
}

// What came after the command: the start of what the program tells later.
QByteArray g_requestLeft;

// The command of a decoder started to wait, once it has come whole; none
// when the program closed its end without one (it no longer needs the
// decoder). The files handed with it (a save's block and new file) are put
// at kDecoderBlockFd and kDecoderOutFd.
std::vector<QByteArray> requested(int fd)
{
    QByteArray bytes;
    char chunk[4096];
    constexpr int kHanded = 2;
    int handed = 0;
    for (;;) {
        alignas(cmsghdr) char control[CMSG_SPACE(kHanded * sizeof(int))];
        iovec part{chunk, sizeof chunk};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (message.msg_flags & MSG_CTRUNC))
            end(1);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            if (handed + count > size_t(kHanded))
                end(1);
            // Each moved out of the way first: a file may arrive at the
            // number another is to be put at.
            int files[kHanded] = {-1, -1};
            for (size_t i = 0; i < count; ++i) {
                int file = -1;
                std::memcpy(&file, CMSG_DATA(c) + i * sizeof(int), sizeof file);
                files[i] = fcntl(file, F_DUPFD_CLOEXEC, 16);
                close(file);
                if (files[i] < 0)
                    end(1);
            }
            for (size_t i = 0; i < count; ++i, ++handed) {
                const int at = handed == 0 ? kDecoderBlockFd : kDecoderOutFd;
                if (dup2(files[i], at) != at)
                    end(1);
                close(files[i]);
            }
        }
        if (n == 0) {
            if (!bytes.isEmpty())
                end(2);  // cut short
            return {};
        }
        if (bytes.size() + n > kDecoderRequestLimit)
            end(1);
        bytes.append(chunk, int(n));
        int at = 0;
        std::vector<QByteArray> words = commandIn(bytes, at);
        if (!words.empty()) {
            g_requestLeft = bytes.mid(at);
            return words;
        }
    }
}

// The JPEG work the program tells once it knows it: a number ended by a
// zero byte, after the command at fd.
qint64 toldJpegWork(int fd)
{
    QByteArray bytes = g_requestLeft;
    char chunk[64];
    while (!bytes.contains('\0')) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || bytes.size() > 64)
            end(1);  // the program went on without it: it stops this decoder
        bytes.append(chunk, int(n));
    }
    close(fd);
    bool told = false;
    const qint64 work = bytes.left(bytes.indexOf('\0')).toLongLong(&told);
    if (!told || work < 0)
        end(2);
    return work;
}

// Its processor limit, should the program not stop it first. One the
// program set on it before it got here stands (it may have measured the
// machine again and raised it): the decoder's limit then is no longer the
// program's own, which it started with.
void limitProcessor(const char* seconds)
{
    rlimit cpu{}, program{};
    if (std::atol(seconds) <= 0 || getrlimit(RLIMIT_CPU, &cpu) != 0)
        return;
    if (prlimit(getppid(), RLIMIT_CPU, nullptr, &program) == 0 && program.rlim_cur != cpu.rlim_cur)
        return;
    cpu.rlim_cur = processorStop(rlim_t(std::atol(seconds)), cpu.rlim_max);
    setrlimit(RLIMIT_CPU, &cpu);
}

// Its soft processor limit raised to the hard one.
void liftProcessorLimit()
{
    rlimit cpu{};
    if (getrlimit(RLIMIT_CPU, &cpu) == 0 && cpu.rlim_cur != cpu.rlim_max) {
        cpu.rlim_cur = cpu.rlim_max;
        setrlimit(RLIMIT_CPU, &cpu);
    }
}

#ifdef KELVRIX_DECODER_SEAM
// The store's seams: "storespin:<ms>" spends that much of its own processor
// time before its work; "storekind" writes a picture of another kind than
// the written file's, and says it stored.
void storeSeam(const QByteArray& file, DecoderReply& reply, ReplyWriter& writer)
{
    spinFor(seamValue("storespin:").toLongLong());
    if (!seamAsks("storekind"))
        return;
    QBuffer other;
    other.open(QIODevice::WriteOnly);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    if (!QImageWriter(&other, pictureFormatOf(file) == "jpeg" ? "png" : "jpeg").write(pixel))
        end(1);
    reply.storeError = writeOut(kDecoderOutFd, {other.data()});
    reply.stored = ExifStored::Stored;
    end(writer.write(reply) ? 0 : 1);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    // Ends with the program, however the program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The first the kernel ends when memory runs out, before the program: a
    // file not opened or a save refused, told, rather than the program gone.
    // Raising its own score needs no privilege.
    if (FILE* score = std::fopen("/proc/self/oom_score_adj", "w")) {
        std::fputs("1000", score);
        std::fclose(score);
    }
    if (getppid() != std::atoi(argv[2]))
        end(1);
    // It writes only its reply, into memory: a limit on the size of the
    // program's files is none of its own. Where the limit cannot be raised
    // (soft and hard alike), a write past it fails rather than ending the
    // decoder, and the reply goes through its socket instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit fileSize{};
    const bool fileSizeKnown = getrlimit(RLIMIT_FSIZE, &fileSize) == 0;
    const rlimit programsFileSize = fileSize;
    if (fileSizeKnown) {
        fileSize.rlim_cur = fileSize.rlim_max;
        setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    // An abort is a file not opened, not a core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // The program stops it past its time; this is the stop should the
    // program not (it raises it when it measures the machine slower).
    const QByteArray started = argv[1];
    if (started != "calibrate" && started != "wait" && argc > 3)
        limitProcessor(argv[3]);
    // A calibration is bounded by the program's watch; a soft limit of the
    // program's (its processor time, inherited) is no bound of its own.
    if (started == "calibrate")
        liftProcessorLimit();
    // Only its own files.
    close_range((started == "wait" ? kDecoderRequestFd : kDecoderStreamFd) + 1, ~0U, 0);
    QCoreApplication app(argc, argv);  // the image format plugins are found through it
    // Exiv2's own warnings would go to standard error; what matters is logged.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);

    // A decoder started ahead takes the rest of its command once the
    // program has a file for it.
    std::vector<QByteArray> command(argv, argv + argc);
    if (started == "wait") {
        // What opens load, loaded before the file comes: the image format
        // plugins the readers go through. Not for a command that comes at
        // once ("now"): the decoder's time is the open's.
        for (const char* format : {"jpeg", "png", "tiff"}) {
            if (argc > 3 && std::strcmp(argv[3], "now") == 0)
                break;
            QBuffer none;
            none.open(QIODevice::ReadOnly);
            QImageReader(&none, format).canRead();
        }
        const std::vector<QByteArray> rest = requested(kDecoderRequestFd);
        if (rest.empty())
            end(0);
#ifdef KELVRIX_DECODER_SEAM
        // Gone once its command came, before it says it took it.
        if (seamAsks("untaken"))
            end(1);
#endif
        // Taken: the program gives up a decoder it waited for that does
        // not say so (one it started for the command does not listen).
        (void)send(kDecoderRequestFd, "k", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        command.resize(3);  // the program, the task, its pid
        command[1] = rest.front();
        command.insert(command.end(), rest.begin() + 1, rest.end());
        if (command.size() > 3)
            limitProcessor(command[3].constData());
    }
    // (The application keeps main's own argc and argv.)
    const int count = int(command.size());
    std::vector<char*> words;
    for (QByteArray& word : command)
        words.push_back(word.data());
    words.push_back(nullptr);
    char** const args = words.data();

    const QByteArray task = args[1];
    ReplyWriter writer(kDecoderReplyFd, kDecoderStreamFd);
    DecoderReply reply;
    if (task == "calibrate") {
        if (count > 3 && std::strcmp(args[3], "ahead") == 0)
            setpriority(PRIO_PROCESS, 0, kAheadNice);
        testSeam("calibrate");
        calibrate(reply);
        end(writer.write(reply) ? 0 : 1);
    }
    if (count < 6 || (task != "picture" && task != "note" && task != "store") || (task == "store" && started != "wait"))
        end(2);
    const QString name = QString::fromLocal8Bit(args[4]);
    // The JPEG work its processor limit comes to; told later when the
    // program has yet to measure it.
    if (started == "wait" && std::strcmp(args[5], "later") == 0)
        allowJpegWorkLater([] { return toldJpegWork(kDecoderRequestFd); });
    else
        allowJpegWork(std::atoll(args[5]));
    if (started == "wait" && std::strcmp(args[5], "later") != 0)
        close(kDecoderRequestFd);
    if (openedAt(args[4], kDecoderFileFd) != 0) {
        reply.picture.status = ImageFileRead::Unreadable;
        end(writer.write(reply) ? 0 : 1);
    }
    bool tooLarge = false;
    struct stat mapped {};
    const QByteArray file = task == "store" ? mappedFile(kDecoderFileFd, tooLarge, mapped)
                                            : wholeFile(kDecoderFileFd, tooLarge);
    if (tooLarge) {
        qCWarning(lcPicture, "cannot read %s: the file is larger than the memory budget", qUtf8Printable(name));
        reply.picture.status = ImageFileRead::TooLarge;
        reply.picture.maxPixels = kMaxOpenPixels;
        end(writer.write(reply) ? 0 : 1);
    }
    testSeam("decode");
    if (task == "store") {
#ifdef KELVRIX_DECODER_SEAM
        storeSeam(file, reply, writer);
#endif
        QByteArray keepFrom;
        if (count > 6 && args[6][0])
            reply.kept = entriesOf(args[6], EntriesPrint::ofWord(count > 7 ? args[7] : ""), keepFrom, reply.keptError);
        const QByteArray block = streamed(kDecoderBlockFd);
        testSeam("read");
        bool leftOut = false;
        reply.stored = storeExif(file, keepFrom, block, [&](const std::vector<QByteArray>& pieces) {
            // The new file is the program's: the program's limit on the
            // size of its files holds for it.
            if (fileSizeKnown)
                setrlimit(RLIMIT_FSIZE, &programsFileSize);
#ifdef KELVRIX_DECODER_SEAM
            // A disk that is full: no file grows.
            if (seamAsks("full")) {
                const rlimit none{0, fileSize.rlim_max};
                setrlimit(RLIMIT_FSIZE, &none);
            }
#endif
            reply.storeError = writeOut(kDecoderOutFd, pieces);
            if (fileSizeKnown)
                setrlimit(RLIMIT_FSIZE, &fileSize);
            reply.print = entriesPrint(pieces);
            return reply.storeError == 0;
        }, &leftOut);
        if (leftOut)
            reply.kept = EntriesKept::NoRoom;
        if (reply.stored != ExifStored::Stored)
            reply.print = EntriesPrint();
        if (changed(kDecoderFileFd, mapped))
            end(kDecoderExitChanged);
        end(writer.write(reply) ? 0 : 1);
    }
    if (task == "picture")
        reply.picture = readPicture(file, name, [&](QSize size, QImage::Format format) {
            return writer.picture(size, format);
        });
    else
        reply.picture.status = ImageFileRead::Ok;
    if (reply.picture.status == ImageFileRead::Ok && !isFitsContent(file))
        makerNoteOf(reinterpret_cast<const uchar*>(file.constData()), file.size(), reply.makerNote);
    // What a save that keeps this file's entries takes of it, as it is now.
    if (task == "picture" && reply.picture.status == ImageFileRead::Ok)
        reply.print = entriesPrint({file});
    end(writer.write(reply) ? 0 : 1);
}
