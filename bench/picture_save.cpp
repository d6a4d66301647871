// Saving a picture with its measurements (layer mode): writeImage() with the
// shapes stored, against the reference: the same save as the build before
// made it, every step in this process. Both encode the picture in memory
// with Qt's writer at quality 100 and build the measurement block. The
// reference then writes the file beside the target, maps it, stores the
// block (and the entries kept) with Exiv2 over its whole bytes and puts
// Exiv2's new file in place from Exiv2's own memory with saveBytes(). Both
// then flush the file and rename it over the target.
//
// BM_PictureSave/<format>: a new picture's save. The program stores the
// block into the encoded file in memory and writes it once; the build before
// wrote the file, mapped it and wrote Exiv2's new file over it.
// BM_PictureSaveKeeping/<format>: the same picture saved keeping the EXIF
// entries of a camera's JPEG (640 x 480, with a make, a model, an exposure
// and a date), as a picture opened from a camera's file is: the program's
// EXIF step runs in a decoder process, which maps the written file, reads
// the camera's file and writes Exiv2's new file beside the written one; the
// build before read both files mapped, in the program.
// BM_PictureSaveCamera/jpeg: the user's case, a camera's JPEG of the
// picture's size (quality 95, some 11 MiB at 8000 x 6000, with the same
// entries) opened and saved with its shapes as JPEG; saved beside it rather
// than over it, so that each iteration keeps the same entries.
//
// The picture: an 8000 x 6000 photo-like colour picture (the one
// BM_PictureOpen opens) with three shapes (a box, a line, a text) and a
// resolution, saved as TIFF, PNG and JPEG (Qt's writers at quality 100:
// TIFF and PNG come to some 137 MiB, JPEG to some 27 MiB). Each iteration
// saves once each way, in turn (which goes first alternates), over a file of
// its own in one folder on a memory file system (/dev/shm, else the
// temporary folder), so that the disk's speed times neither, and the
// machine's load weighs on both alike. Each save must end with the file
// holding the picture's format and the block the shapes make (its maker
// note read back from the file's bytes with makerNoteOf, outside the
// figures), or the run fails. One save each way before the first iteration
// loads what a session loads once (the image plugins); the decoder's
// calibration is made before, its figures printed once.
//
// Counters, the means over the iterations (the iteration's time is the save
// through the program):
//   wall_ms, ref_wall_ms  from the call to the file in place
//   wall_ratio            wall_ms / ref_wall_ms
//   cpu_ms, ref_cpu_ms    CPU of every thread of this process over that time
//                         plus the decoder processes reaped meanwhile (user
//                         and system)
//   cpu_ratio             cpu_ms / ref_cpu_ms
//   decoder_cpu_ms        the decoder processes' part of cpu_ms
//   file_mib              the saved file's size
// KELVRIX_BENCH_SHORT makes the picture 2000 x 1500 and one iteration,
// without the saves before it.
#include "benchend.h"
#include "benchwindow.h"
#include "photo.h"
#include "twowaycost.h"

#include "base/shapetypes.h"
#include "base/wholefile.h"
#include "measure/imagewriter.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "picture/exifnote.h"
#include "picture/decoderkeeper.h"
#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

// The names' extensions, and the formats Qt tells their files by.
struct Format {
    const char* suffix;
    const char* name;
};
const Format kFormats[] = {{"tif", "tiff"}, {"png", "png"}, {"jpg", "jpeg"}};

// The picture, its shapes and their block, made once a run.
struct Program {
    QApplication* app = benchApplication();  // shapes and the writers want it first
    // Decoders made ready ahead, as the program makes them at its start.
    DecoderKeeper keeper;
    // In memory where there is a memory file system: the disk's own time is
    // neither way's.
    QTemporaryDir scratch{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kelvrix-save-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/kelvrix-save-XXXXXX")};
    QImage picture;
    LxMeasureManager measures;
    ImageMarkup markup;
    ImageMarkup keeping;  // markup, keeping the entries of a camera's file
    ImageMarkup keepingLarge;  // ... of a camera's file of the picture's size
    QByteArray block;  // what the shapes and the resolution make
    const char* failure = "the shapes' block could not be built";

    Program()
    {
        const QSize size = shortRun() ? QSize(2000, 1500) : QSize(8000, 6000);
        picture = benchPhoto(size.width(), size.height());
        const auto at = [&](double x, double y) { return QPointF(x * size.width(), y * size.height()); };
        const std::pair<eShapeType, std::pair<QPointF, QPointF>> shapes[] = {
            {SHAPE_RECT, {at(0.1, 0.1), at(0.3, 0.25)}},
            {SHAPE_LINE, {at(0.4, 0.7), at(0.9, 0.6)}},
            {SHAPE_TEXT, {at(0.6, 0.1), at(0.8, 0.15)}},
        };
        for (const auto& [type, corners] : shapes) {
            LxShape* shape = LxShapeFactory::createShape(type);
            shape->setPt(0, corners.first);
            shape->setPt(1, corners.second);
            if (type == SHAPE_TEXT)
                shape->setText(QStringLiteral("grain boundary"));
            measures.addShape(shape);
        }
        markup.measures = &measures;
        markup.storeShapes = true;
        markup.resolution = 2000;  // 2 pixels a millimetre
        uchar* raw = nullptr;
        qint64 length = 0;
        if (!LxExiv2Manager::sharedInstance()->getMeasureData(&raw, &length, measures.getShapeListRef(),
                                                              markup.resolution))
            return;
        block = QByteArray(reinterpret_cast<const char*>(raw), int(length));
        std::free(raw);
        // A camera's JPEG, small, with its entries; and one of the
        // picture's size (the user's case: a camera's picture opened and
        // saved with shapes).
        keeping = markup;
        keeping.metadataFrom = scratch.filePath(QStringLiteral("camera.jpg"));
        keepingLarge = markup;
        keepingLarge.metadataFrom = scratch.filePath(QStringLiteral("camera-large.jpg"));
        failure = "the camera's files could not be made";
        if (!cameraFile(picture.scaled(640, 480), keeping.metadataFrom)
            || !cameraFile(picture, keepingLarge.metadataFrom))
            return;

        DecoderLimits limits;
        decoderLimits(limits);
        std::fprintf(stderr, "decoder limits: %.3f s of processor time, %.3f s a MiB of a save's EXIF step\n",
                     double(limits.cpuNs) / 1e9, double(limits.storeNsPerMiB) / 1e9);
        failure = limits.cpuNs > 0 ? nullptr : "no decoder beside the benchmark";
    }

    static Program& get() { return keptUntilBenchEnd<Program>(); }

    // A camera's JPEG of the picture, at a camera's quality, with its entries.
    static bool cameraFile(const QImage& picture, const QString& path)
    {
        QImageWriter writer(path, "jpeg");
        writer.setQuality(95);
        if (!writer.write(picture))
            return false;
        try {
            auto camera = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            camera->readMetadata();
            Exiv2::ExifData& exif = camera->exifData();
            exif["Exif.Image.Make"] = "Bench optics";
            exif["Exif.Image.Model"] = "BX-1";
            exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 250);
            exif["Exif.Photo.DateTimeOriginal"] = "2026:12:16 08:00:00";
            camera->writeMetadata();
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
};

// The EXIF step as the build before made it: Exiv2 over the whole file,
// the entries of keepFrom (their maker note left out) and the block added,
// its new file put in place from its own memory with saveBytes().
bool storeWhole(const QByteArray& file, const QByteArray& keepFrom, const QByteArray& block, const QString& path)
{
    try {
        const auto bytes = [](const QByteArray& a) { return reinterpret_cast<const Exiv2::byte*>(a.constData()); };
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        if (!keepFrom.isEmpty()) {
            auto kept = Exiv2::ImageFactory::open(bytes(keepFrom), static_cast<long>(keepFrom.size()));
            kept->readMetadata();
            exif = kept->exifData();
            iptc = kept->iptcData();
            xmp = kept->xmpData();
            for (auto it = exif.begin(); it != exif.end();) {
                const std::string group = it->groupName();
                if (it->key() == kMakerNoteKey || group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group))
                    it = exif.erase(it);
                else
                    ++it;
            }
        }
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(bytes(block), static_cast<long>(block.size()), Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey(kMakerNoteKey), &value);
        auto image = Exiv2::ImageFactory::open(bytes(file), static_cast<long>(file.size()));
        image->setExifData(exif);
        image->setIptcData(iptc);
        image->setXmpData(xmp);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return false;
        const long size = io.size();
        const Exiv2::byte* written = io.mmap();
        QByteArray note;
        return written && size > 0 && makerNoteOf(written, size, note) && note == block
               && saveBytes(path, reinterpret_cast<const char*>(written), size).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

// The save as the build before made it: writeImage's steps, the EXIF step's
// Exiv2 work in this process on the mapped file.
bool saveInProcess(const QImage& picture, const QString& fileName, const ImageMarkup& markup)
{
    const QByteArray format = QFileInfo(fileName).suffix().toLatin1();
    return writeWholeFile(fileName, [&](const QString& path) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(100);
        QFile file(path);
        if (!writer.write(picture) || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || !writeAllBytes(file, encoded).isEmpty())
            return false;
        file.close();
        uchar* raw = nullptr;
        qint64 length = 0;
        if (!LxExiv2Manager::sharedInstance()->getMeasureData(&raw, &length, markup.measures->getShapeListRef(),
                                                              markup.resolution))
            return false;
        const QByteArray block(reinterpret_cast<const char*>(raw), int(length));
        std::free(raw);
        QFile written(path);
        const uchar* mapped = written.open(QIODevice::ReadOnly) ? written.map(0, written.size()) : nullptr;
        QFile from(markup.metadataFrom);
        const uchar* entries = !markup.metadataFrom.isEmpty() && from.open(QIODevice::ReadOnly)
                                   ? from.map(0, from.size())
                                   : nullptr;
        if (!markup.metadataFrom.isEmpty() && !entries)
            return false;
        return mapped
               && storeWhole(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(written.size())),
                             entries ? QByteArray::fromRawData(reinterpret_cast<const char*>(entries), int(from.size()))
                                     : QByteArray(),
                             block, path);
    });
}

struct Saved {
    Cost cost;
    double fileMib = 0;
};

// One save, through the program or in this process, timed; why its file is
// not what it should be, or null.
const char* timedSave(Program& program, const ImageMarkup& markup, const QString& fileName, const Format& format,
                      bool own, Saved& saved)
{
    const CostMeter cost;
    bool done = false;
    if (own) {
        const ImageWriteResult result = writeImage(program.picture, fileName, markup);
        done = result.written && result.shapesStored;
    } else {
        done = saveInProcess(program.picture, fileName, markup);
    }
    saved.cost = cost.stop();
    if (!done)
        return own ? "the save through the decoder failed (the log says why)" : "the in-process save failed";
    QFile file(fileName);
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    saved.fileMib = double(bytes.size()) / double(1 << 20);
    QBuffer read(&bytes);
    read.open(QIODevice::ReadOnly);
    QByteArray note;
    if (QImageReader::imageFormat(&read) != format.name
        || !makerNoteOf(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), note)
        || note != program.block)
        return own ? "the file saved through the decoder does not hold the shapes' block"
                   : "the file saved in process does not hold the shapes' block";
    return nullptr;
}

// One save each way, in the order given; why one failed, or null.
const char* saveBothWays(Program& program, const ImageMarkup& markup, const Format& format, bool ownFirst, Saved& own,
                         Saved& in)
{
    const QString ownName = program.scratch.filePath(QStringLiteral("program.") + QLatin1String(format.suffix));
    const QString refName = program.scratch.filePath(QStringLiteral("reference.") + QLatin1String(format.suffix));
    for (int step = 0; step < 2; ++step) {
        const bool throughProgram = (step == 0) == ownFirst;
        if (const char* failed = timedSave(program, markup, throughProgram ? ownName : refName, format, throughProgram,
                                           throughProgram ? own : in))
            return failed;
    }
    return nullptr;
}

// Whose entries a save keeps.
enum class Keeping { None, SmallCamera, LargeCamera };

void BM_PictureSave(benchmark::State& state, int which, Keeping keeping)
{
    Program& program = Program::get();
    if (program.failure) {
        state.SkipWithError(program.failure);
        return;
    }
    const Format& format = kFormats[which];
    Saved own, in, sum, ref;
    const ImageMarkup& markup = keeping == Keeping::None          ? program.markup
                                : keeping == Keeping::SmallCamera ? program.keeping
                                                                  : program.keepingLarge;
    const auto bothWays = [&](bool ownFirst) { return saveBothWays(program, markup, format, ownFirst, own, in); };
    const auto tally = [&] {
        state.SetIterationTime(own.cost.wallMs / 1e3);
        sum.cost += own.cost;
        ref.cost += in.cost;
        sum.fileMib += own.fileMib;
    };
    if (!runInTurns(state, !shortRun(), bothWays, tally))
        return;
    reportCosts(state, sum.cost, ref.cost);
    state.counters["file_mib"] = sum.fileMib / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

const bool registered = [] {
    const auto add = [](const std::string& name, int which, Keeping keeping) {
        benchmark::RegisterBenchmark(name.c_str(), BM_PictureSave, which, keeping)
            ->Iterations(shortRun() ? 1 : 5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (int i = 0; i < 3; ++i)
        add(std::string("BM_PictureSave/") + kFormats[i].name, i, Keeping::None);
    for (int i = 0; i < 3; ++i)
        add(std::string("BM_PictureSaveKeeping/") + kFormats[i].name, i, Keeping::SmallCamera);
    add("BM_PictureSaveCamera/jpeg", 2, Keeping::LargeCamera);
    return true;
}();

}  // namespace
