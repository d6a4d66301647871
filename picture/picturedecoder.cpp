#include "picturedecoder.h"

#include "base/wholefile.h"
#include "picture/decoderkeeper.h"
#include "picture/decoderlimits.h"
#include "picture/decoderprocess.h"
#include "picture/decoderwatch.h"
#include "picture/picturelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The EXIF step of a save holds its file twice, mapped as it lies and as
// Exiv2 writes it anew in its own memory, and room for what Exiv2 holds of
// it meanwhile.
constexpr int64_t kStoreCopies = 4;

const char* taskName(DecoderTask task)
{
    switch (task) {
    case DecoderTask::Picture: return "picture";
    case DecoderTask::MakerNote: return "note";
    case DecoderTask::Calibrate: return "calibrate";
    case DecoderTask::StoreExif: return "store";
    }
    return "";
}

DecodedPicture::Status statusOf(ImageFileRead::Status status)
{
    switch (status) {
    case ImageFileRead::Ok: return DecodedPicture::Ok;
    case ImageFileRead::Unreadable: return DecodedPicture::Unreadable;
    case ImageFileRead::TooLarge: return DecodedPicture::TooLarge;
    case ImageFileRead::TooMuchWork: return DecodedPicture::TooMuchWork;
    case ImageFileRead::JbigTiff: return DecodedPicture::JbigTiff;
    }
    return DecodedPicture::Undecodable;
}

// The reason a file cannot be made or renamed beside path: its folder's.
QString folderReason(const QString& path, int error)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + QStringLiteral(": ")
           + QString::fromLocal8Bit(strerror(error));
}

// How a decoder's run that had no limits failed: the processor-time limit
// the program runs under too low to open pictures (its seconds the
// reason), or no decoder started (reason as it was).
DecodedPicture::Status withoutLimits(QString& reason)
{
    const int64_t seconds = processorLimitTooLow();
    if (seconds <= 0)
        return DecodedPicture::NotStarted;
    reason = QString::number(seconds);
    return DecodedPicture::ProcessorLimit;
}

}  // namespace

DecodedPicture decodePictureFile(const QString& path, DecoderTask task, const std::atomic_bool* cancel)
{
    DecodedPicture result;
    result.status = DecodedPicture::NotStarted;
    // Limits measured, or being measured ahead: the decoder need not wait
    // for them. Else they are measured now.
    DecoderLimits limits;
    const bool awaited = aheadLimits(limits, result.reason) == Ahead::Measuring;
    if (awaited)
        limits.memoryBytes = memoryLimit();
    else if (!decoderLimits(limits, &result.reason, cancel)) {
        result.status = cancel && cancel->load() ? DecodedPicture::Cancelled : withoutLimits(result.reason);
        return result;
    }
    Bounds bounds;
    bounds.cpuNs = limits.cpuNs;
    bounds.memoryBytes = limits.memoryBytes;
    bounds.remeasure = remeasured(cancel);
    if (awaited)
        bounds.awaitLimits = aheadLimits;
    // Until the limit is known, the decoder's own stop is the calibration's time.
    const QByteArray seconds = QByteArray::number(qint64(backstopSeconds(awaited ? kCalibrationWallNs : limits.cpuNs)));
    // The decoder opens the file itself: whatever the file's system does
    // (a share that stops answering) holds the decoder, never the program.
    // Until the limits are known, the JPEG work they come to is told once
    // they are (a picture whose markers need more waits for it).
    const QList<QByteArray> words = {seconds, QFile::encodeName(path),
                                     awaited ? QByteArray("later") : QByteArray::number(qint64(limits.jpegWork))};
    const Decoding decoding;
    const std::unique_ptr<Decoder> decoder = commandedDecoder(QList<QByteArray>{taskName(task)} + words, {}, awaited);
    const Run run = watchDecoder(*decoder, bounds, cancel);
    result.decoderCpuNs = run.cpuNs;
    result.status = endOf(run, path, result.reason);
    if (run.stoppedFor == Run::Uncalibrated)
        result.status = withoutLimits(result.reason);
    DecoderReply decoded;
    if (result.status == DecodedPicture::Ok && !replyOf(run, decoder->reply.get(), decoded))
        result.status = DecodedPicture::Undecodable;
    if (result.status != DecodedPicture::Ok)
        return result;
    result.status = statusOf(decoded.picture.status);
    result.image = decoded.picture.image;
    result.maxPixels = decoded.picture.maxPixels;
    result.fitsKeys = decoded.picture.fitsKeys;
    result.makerNote = decoded.makerNote;
    result.entries = decoded.print;
    if (task == DecoderTask::Picture && result.status == DecodedPicture::Ok && result.image.isNull()) {
        qCWarning(lcPicture, "cannot read %s: its decoder replied no picture", qUtf8Printable(path));
        result.status = DecodedPicture::Undecodable;
    }
    return result;
}

ExifStep storeExifBlock(const QString& path, const QByteArray& block, const QString& keepFrom,
                        const std::atomic_bool* cancel, const EntriesPrint& keepFromPrint)
{
    ExifStep step;
    DecoderLimits limits;
    if (!decoderLimits(limits, &step.reason, cancel)) {
        step.run = cancel && cancel->load() ? DecodedPicture::Cancelled : withoutLimits(step.reason);
        return step;
    }
    // The file just written is the program's own: its kind, and its size,
    // which sets what the step may cost besides keepFrom's part (an outside
    // file, bounded as an open is).
    QFile written(path);
    QByteArray signature;
    if (written.open(QIODevice::ReadOnly))
        signature = pictureFormatOf(written.read(8));
    const int64_t bytes = written.size();
    written.close();
    const int64_t own = storeCostNs(limits, bytes);
    Bounds bounds;
    bounds.cpuNs = limits.cpuNs + own;
    bounds.memoryBytes = limits.memoryBytes + kStoreCopies * bytes;
    bounds.remeasure = remeasured(cancel, own);

    // The decoder writes the new file beside the written one (without a
    // name where it can be), which it replaces once whole and of its kind.
    QString outName;
    const Fd out(createBeside(path, outName));
    if (out.get() < 0) {
        step.stored = ExifStored::NotWritten;
        step.reason = folderReason(path, errno);
        return step;
    }
    const auto dropOut = [&] {
        if (!outName.isEmpty())
            removeOrLeave(outName, &step.leftBehind);
    };
    // The block goes through a socket as the decoder reads it (a file would
    // meet a limit on the size of the program's files).
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        step.run = DecodedPicture::NotStarted;
        step.reason = notStartedReason(errno);
        dropOut();
        return step;
    }
    Fd ours(ends[0]);
    const Fd theirs(ends[1]);
    const Decoding decoding;
    const std::unique_ptr<Decoder> decoder =
        commandedDecoder({"store", QByteArray::number(qint64(backstopSeconds(bounds.cpuNs))), QFile::encodeName(path),
                          QByteArray::number(qint64(limits.jpegWork)), QFile::encodeName(keepFrom),
                          keepFromPrint.word()},
                         {theirs.get(), out.get()});
    decoder->block.reset(ours.release());
    const Run run = watchDecoder(*decoder, bounds, cancel, &block);
    step.run = endOf(run, path, step.reason);
    // Given up before it wrote any of the new file, the decoder was reading.
    struct stat outStat {};
    step.keepFromTimedOut = step.run == DecodedPicture::TimedOut && !keepFrom.isEmpty()
                            && fstat(out.get(), &outStat) == 0 && outStat.st_size == 0;
    DecoderReply stored;
    if (step.run == DecodedPicture::Ok && !replyOf(run, decoder->reply.get(), stored))
        step.run = DecodedPicture::Undecodable;
    if (step.run == DecodedPicture::Ok) {
        step.kept = stored.kept;
        if (stored.kept == EntriesKept::Unreadable)
            step.keptReason = QString::fromLocal8Bit(strerror(stored.keptError));
    }
    if (step.run != DecodedPicture::Ok || stored.stored != ExifStored::Stored) {
        if (step.run == DecodedPicture::Ok && stored.stored == ExifStored::NotWritten)
            step.reason = QString::fromLocal8Bit(strerror(stored.storeError));
        if (step.run == DecodedPicture::Ok)
            step.stored = stored.stored;
        dropOut();
        return step;
    }
    // What replaces the saved file must be a file of its kind.
    char head[8] = {};
    const ssize_t headBytes = pread(out.get(), head, sizeof head, 0);
    if (signature.isEmpty() || headBytes <= 0 || pictureFormatOf(QByteArray(head, int(headBytes))) != signature) {
        qCWarning(lcPicture, "the EXIF step of %s replied no file of its kind", qUtf8Printable(path));
        step.run = DecodedPicture::Undecodable;
        dropOut();
        return step;
    }
    if (!replaceWith(out.get(), outName, path, &step.leftBehind)) {
        step.stored = ExifStored::NotWritten;
        step.reason = folderReason(path, errno);
        return step;
    }
    step.stored = ExifStored::Stored;
    step.written = stored.print;
    return step;
}
