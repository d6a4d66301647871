#include "imagewriter.h"

#include "base/baselog.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "picture/imagefile.h"
#include "base/saveformat.h"
#include "base/wholefile.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/measurelog.h"
#include "picture/decoderkeeper.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <memory>

namespace {

// Encoded in memory first: some format handlers (TIFF) answer true after a
// failed write to a file, and the file's error state does not survive their
// seeks. One write of known length then tells the truth. An empty text when
// the picture was encoded, else why not.
QString encode(const QImage& picture, const QByteArray& format, QByteArray& encoded)
{
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    return writer.write(picture) ? QString() : writer.errorString();
}

// An empty text when the file at path holds the pieces, one after another,
// else why not.
QString writeBytes(const QString& path, const std::vector<QByteArray>& pieces)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    for (const QByteArray& piece : pieces) {
        const QString failure = writeAllBytes(file, piece);
        if (!failure.isEmpty())
            return failure;
    }
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

// The reason a save failed, with the files it left behind that could not
// be removed.
QString withLeftBehind(const QString& reason, const QStringList& leftBehind)
{
    if (leftBehind.isEmpty())
        return reason;
    QStringList names;
    for (const QString& path : leftBehind)
        names << QDir::toNativeSeparators(path);
    return formatText(g_ml->value("ids_savewhy_leftbehind"), {reason, names.join(QStringLiteral(", "))});
}

// What the user is told of a file saved without the entries of the file
// its picture came from (from), given what became of its EXIF step
// (stepFailed: it wrote nothing into the file); empty when they were kept
// or there were none.
QString entriesNotice(const QString& fileName, const QString& from, const ExifSaveOutcome& step, bool stepFailed)
{
    const char* id = nullptr;
    QString why;
    if (!step.processorLimit.isEmpty()) {
        id = "ids_exifprocessorlimit";
        why = step.processorLimit;
    } else if (step.sourceTimedOut) {
        // Entries that never came (a share gone slow) are not ones that could not be written.
        id = "ids_exifnotread";
    } else {
        switch (step.kept) {
        case EntriesKept::Kept:
            if (!stepFailed)
                return QString();
            id = "ids_exifnotkept";
            break;
        case EntriesKept::Unreadable:
            id = "ids_exifsourceunreadable";
            why = step.keptReason;
            break;
        case EntriesKept::Changed: id = "ids_exifsourcechanged"; break;
        case EntriesKept::Cut: id = "ids_exifsourcecut"; break;
        case EntriesKept::NoRoom: id = "ids_exifnoroom"; break;
        }
    }
    return formatText(g_ml->value(id), {QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(from), why});
}

}  // namespace

ImageWriteResult writeImage(const QImage& image, const QString& fileName, const ImageMarkup& markup)
{
    ImageWriteResult result;
    if (image.isNull() || fileName.isEmpty())
        return result;
    if (isFitsName(fileName)) {
        result.written = writeWholeFile(
            fileName, [&](const QString& path) { return writeFitsImage(image, path, markup.fitsKeys); },
            &result.reason, &result.leftBehind);
        result.reason = withLeftBehind(result.reason, result.leftBehind);
        result.shapesStored = result.written;
        result.picture = image;
        return result;
    }

    // Another file's entries are kept by an EXIF step in a decoder process:
    // its decoder starts while the picture is encoded.
    std::unique_ptr<StoreDecoderAhead> stepAhead;
    if (!markup.metadataFrom.isEmpty())
        stepAhead = std::make_unique<StoreDecoderAhead>();
    LxExiv2Manager* exif = LxExiv2Manager::sharedInstance();
    QImage picture = image;
    if (!markup.watermark.isEmpty())
        exif->burnWatermark(markup.watermark, picture);
    if (!markup.storeShapes && markup.measures) {
        // Burned from copies: burning changes the shapes' selection state.
        QList<LxShape*> copies;
        markup.measures->getShapeList(copies);
        exif->burn(copies, picture);
        qDeleteAll(copies);
    }
    // The temporary file has no telling extension: the final name's says the format.
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    // In a format that holds the measurement block, a file without the block
    // the save was asked for is no save: nothing replaces the target. A
    // format without the block (BMP) still gets the picture; the caller
    // decides what unsaved shapes mean for it.
    const bool blockRequired = markup.storeShapes && saveSupportFormat(QStringLiteral("x.") + QString::fromLatin1(format));
    bool shapesStored = !markup.storeShapes;
    QString entriesLost;
    EntriesPrint print;
    const bool ownOnly = markup.storeShapes && markup.metadataFrom.isEmpty();
    const QList<LxShape*> shapes = markup.measures ? markup.measures->getShapeListRef() : QList<LxShape*>();
    QString reason;
    result.written = writeWholeFile(
        fileName,
        [&](const QString& path) {
            QByteArray encoded;
            QString failure = encode(picture, format, encoded);
            // The program's own file and block, and no other file's entries:
            // the block goes into the file here, in memory, and the file is
            // written once.
            const auto storeOwnBlock = [&] {
                bool written = false;
                shapesStored = exif->storeOwn(
                    encoded, markup.resolution, shapes,
                    [&](const std::vector<QByteArray>& pieces) {
                        written = true;
                        failure = writeBytes(path, pieces);
                        print = entriesPrint(pieces);
                        return failure.isEmpty();
                    },
                    &reason);
                // Without a block (none to store, or refused): the picture alone.
                if (!written)
                    failure = writeBytes(path, {encoded});
            };
            const auto failed = [&] {
                reason = failure;
                warnNotWritten(lcMeasure(), fileName, reason);
                return false;
            };
            if (failure.isEmpty() && ownOnly)
                storeOwnBlock();
            else if (failure.isEmpty())
                failure = writeBytes(path, {encoded});
            if (!failure.isEmpty())
                return failed();
            if (!print.known())
                print = entriesPrint({encoded});
            // Another file's entries are read in a decoder process.
            ExifSaveOutcome step;
            bool stepFailed = false;
            if (markup.storeShapes && !ownOnly) {
                shapesStored = exif->save(path, markup.resolution, shapes, markup.metadataFrom, markup.metadataPrint,
                                          &reason, &step);
                if (!shapesStored && !step.processorLimit.isEmpty()) {
                    // No decoder runs under this limit: the block goes in
                    // here, without the other file's entries.
                    reason.clear();
                    storeOwnBlock();
                    if (!failure.isEmpty())
                        return failed();
                }
                // A format without the block (BMP) holds the picture alone.
                stepFailed = !shapesStored;
            } else if (!markup.storeShapes) {
                stepFailed = !exif->save(path, 0, {}, markup.metadataFrom, markup.metadataPrint, nullptr, &step);
                if (stepFailed)
                    qCWarning(lcMeasure, "%s keeps no EXIF of %s", qUtf8Printable(fileName),
                              qUtf8Printable(markup.metadataFrom));
            }
            if (step.written.known())
                print = step.written;
            result.leftBehind += step.leftBehind;
            if (!shapesStored)
                warnNotWritten(lcMeasure(), fileName, QStringLiteral("the measurements could not be stored"));
            result.shapesRefused = blockRequired && !shapesStored;
            if (!ownOnly && !markup.metadataFrom.isEmpty())
                entriesLost = entriesNotice(fileName, markup.metadataFrom, step, stepFailed);
            return !result.shapesRefused;
        },
        &reason, &result.leftBehind);
    if (!result.written) {
        result.reason = withLeftBehind(reason, result.leftBehind);
        return result;
    }
    result.shapesStored = shapesStored;
    result.metadataLost = entriesLost;
    result.print = print;
    result.picture = picture;
    return result;
}
