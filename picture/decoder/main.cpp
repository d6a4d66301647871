// The decoder process: reads one picture file the program hands it as an
// open descriptor, once, and decodes it from those bytes into a memory file
// the program gave it (decoderreply.h). The program bounds its processor
// time and memory as it runs and takes its end by a signal for a file that
// could not be decoded, so that no file can take the program down with it.
//
//   kelvrix-decode picture|note|store <program's pid> <processor seconds> <name>
//   kelvrix-decode calibrate <program's pid>
//
// The descriptors it finds its files at are in decoderreply.h.
#include "picture/decoderreply.h"
#include "picture/exifnote.h"
#include "picture/jpegscans.h"
#include "picture/picturebudget.h"
#include "picture/picturelog.h"
#include "picture/picturereader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Ends now, without the exit handlers: the program waits for nothing else.
[[noreturn]] void end(int status)
{
    std::fflush(stderr);
    _exit(status);
}

// What the tests ask of the decoder to stand for a decoder gone wrong.
void testSeam(const char* when)
{
    static const QByteArray seam = qgetenv("KELVRIX_DECODER_SEAM");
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

// The whole file at fd, read once; the decoder ends telling that it changed
// when it did while it was read (its size, its times, or its end where the
// size said).
QByteArray wholeFile(int fd, bool& tooLarge)
{
    struct stat before {};
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode))
        end(1);
    tooLarge = before.st_size > pictureMemoryBudget();
    if (tooLarge)
        return QByteArray();
    QByteArray bytes(int(before.st_size), Qt::Uninitialized);
    int64_t at = 0;
    while (at < bytes.size()) {
        const size_t want = size_t(std::min<int64_t>(bytes.size() - at, at == 0 ? 4096 : 1 << 20));
        const ssize_t n = pread(fd, bytes.data() + at, want, at);
        if (n < 0)
            end(1);
        if (n == 0)
            end(kDecoderExitChanged);  // cut
        at += n;
        if (at == n && fd == kDecoderFileFd)
            testSeam("read");
    }
    char more = 0;
    struct stat after {};
    if (pread(fd, &more, 1, at) != 0 || fstat(fd, &after) != 0 || !fileUnchanged(before, after))
        end(kDecoderExitChanged);
    return bytes;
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

int64_t processNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A grey photo at the highest quality, the kind of picture the largest one
// the program opens is, opened as a picture file is: read from a file into
// fresh memory and decoded into fresh shared memory, the system's part of
// the time counted too. The middle of a few such opens, against the work
// its markers count, tells this machine's speed; the time it took to start,
// what every decoder pays besides.
void calibrate(DecoderReply& reply)
{
    reply.calibrationStartNs = processNs();
    const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    reply.baselineBytes = residentBytes(statm);
    if (statm >= 0)
        close(statm);
    constexpr int side = 2048;
    QImage grey(side, side, QImage::Format_Grayscale8);
    QRandomGenerator noise(1);
    for (int y = 0; y < side; ++y) {
        uchar* row = grey.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const double shade = 128 + 90 * std::sin(x / 37.0) * std::cos(y / 53.0);
            row[x] = uchar(std::clamp(shade + int(noise.bounded(48)) - 24, 0.0, 255.0));
        }
    }
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImageWriter writer(&jpeg, "jpeg");
    writer.setQuality(100);
    const int file = memfd_create("kelvrix-calibration-file", MFD_CLOEXEC);
    if (!writer.write(grey) || file < 0
        || write(file, jpeg.data().constData(), size_t(jpeg.data().size())) != jpeg.data().size())
        end(1);
    reply.calibrationWork =
        jpegLayout(reinterpret_cast<const uchar*>(jpeg.data().constData()), jpeg.data().size(), jpegOpenWork()).work;
    std::vector<int64_t> times;
    for (int i = 0; i < 5; ++i) {
        // Into a memory file of its own each time, as a reply's picture goes.
        const int shared = memfd_create("kelvrix-calibration-picture", MFD_CLOEXEC);
        if (shared < 0)
            end(1);
        const int64_t start = processNs();
        int64_t ns = 0;
        {
            ReplyWriter rows(shared);
            bool tooLarge = false;
            const ImageFileRead read =
                readPicture(wholeFile(file, tooLarge), QStringLiteral("calibration"),
                            [&](QSize size, QImage::Format format) { return rows.picture(size, format); });
            ns = processNs() - start;
            if (read.status != ImageFileRead::Ok)
                end(1);
        }
        close(shared);
        times.push_back(ns);
    }
    close(file);
    // The middle one: what one open costs, not the luckiest.
    std::nth_element(times.begin(), times.begin() + 2, times.end());
    reply.calibrationNs = std::max<int64_t>(1, times[2]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    // Ends with the program, however the program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != std::atoi(argv[2]))
        end(1);
    // It writes only its reply, into memory: a limit on the size of the
    // program's files is none of its own.
    rlimit fileSize{};
    if (getrlimit(RLIMIT_FSIZE, &fileSize) == 0) {
        fileSize.rlim_cur = fileSize.rlim_max;
        setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    // An abort is a file not opened, not a core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // The program stops it past its time; this is the stop should the program not.
    if (argc > 3 && std::atol(argv[3]) > 0) {
        const auto seconds = rlim_t(std::atol(argv[3]));
        const rlimit cpu{seconds + 1, seconds + 2};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    // Only its own files.
    close_range(kDecoderBlockFd + 1, ~0U, 0);
    QCoreApplication app(argc, argv);  // the image format plugins are found through it
    // Exiv2's own warnings would go to standard error; what matters is logged.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);

    const QByteArray task = argv[1];
    ReplyWriter writer(kDecoderReplyFd);
    DecoderReply reply;
    if (task == "calibrate") {
        calibrate(reply);
        end(writer.write(reply) ? 0 : 1);
    }
    if (argc < 5 || (task != "picture" && task != "note" && task != "store"))
        end(2);
    const QString name = QString::fromLocal8Bit(argv[4]);
    bool tooLarge = false;
    const QByteArray file = wholeFile(kDecoderFileFd, tooLarge);
    if (tooLarge) {
        qCWarning(lcPicture, "cannot read %s: the file is larger than the memory budget", qUtf8Printable(name));
        reply.picture.status = ImageFileRead::TooLarge;
        reply.picture.maxPixels = kMaxOpenPixels;
        end(writer.write(reply) ? 0 : 1);
    }
    testSeam("decode");
    if (task == "store") {
        bool keptTooLarge = false;
        struct stat keep {};
        const bool keeping = fstat(kDecoderKeepFromFd, &keep) == 0 && S_ISREG(keep.st_mode);
        const QByteArray keepFrom = keeping ? wholeFile(kDecoderKeepFromFd, keptTooLarge) : QByteArray();
        const QByteArray block = streamed(kDecoderBlockFd);
        reply.stored = storeExif(file, keepFrom, block, reply.file);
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
    end(writer.write(reply) ? 0 : 1);
}
