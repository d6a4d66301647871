#include "imagefile.h"

#include "base/baselog.h"
#include "base/fitsfile.h"
#include "base/jpegdecode.h"
#include "base/jpegscans.h"
#include "base/maploader.h"
#include "base/picturebudget.h"
#include "base/tiffstrips.h"
#include "base/textformat.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <fitsio.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// An opened picture is held about twice for a moment: as read, and as the
// page's blank canvas of its size, which the page then shares it into.
constexpr qint64 kCopiesShown = 2;
// FITS pictures are shown as 8-bit RGB.
constexpr qint64 kFitsBytesPerPixel = 3;

// The most memory opening a picture takes: while it is decoded, the picture
// and what the decoder holds besides it; once the decoder is gone, the
// picture and the page's copy of it.
qint64 peakBytes(qint64 pictureBytes, qint64 decoderBytes)
{
    return std::max(pictureBytes + decoderBytes, kCopiesShown * pictureBytes);
}

// The most pixels a picture may have whose peak is bytesPerPixel for each.
qint64 pixelLimit(qint64 bytesPerPixel)
{
    return std::min(kMaxOpenPixels, pictureMemoryBudget() / std::max<qint64>(1, bytesPerPixel));
}

bool exceeds(qint64 width, qint64 height, qint64 limit)
{
    return width > 0 && height > 0 && width > limit / height;
}

ImageFileRead refusedAsTooLarge(qint64 limit)
{
    ImageFileRead result;
    result.status = ImageFileRead::TooLarge;
    result.maxPixels = limit;
    return result;
}

void warnIncomplete(const QString& path)
{
    qCWarning(lcBase, "cannot read %s: the data ends before the picture", qUtf8Printable(path));
}

void warnBeyondWork(const QString& path)
{
    qCWarning(lcBase, "cannot read %s: its scans take more decoding than the largest picture", qUtf8Printable(path));
}

// Hands the physical values of count samples from first (undefined ones as
// NaN) to f a chunk at a time: f(index of the chunk's first sample, values, n).
template <typename F>
bool forEachChunk(FitsFile& fits, int64_t first, int64_t count, F&& f)
{
    constexpr int64_t chunk = 1 << 16;
    std::vector<double> values(static_cast<size_t>(std::min(chunk, count)));
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    for (int64_t i = 0; i < count; i += chunk) {
        const int64_t n = std::min(chunk, count - i);
        if (!fits.read(TDOUBLE, first + i, n, values.data(), true, &undefined))
            return false;
        f(i, values.data(), n);
    }
    return true;
}

// The values shown black and white.
bool displayRange(FitsFile& fits, int64_t samples, double& low, double& high)
{
    const FitsImage& image = fits.image();
    if (image.hasRange) {
        low = image.dataMin;
        high = image.dataMax;
        return true;
    }
    if (image.bitpix == BYTE_IMG && image.scale == 1.0 && image.zero == 0.0) {
        low = 0;
        high = 255;
        return true;
    }
    low = std::numeric_limits<double>::infinity();
    high = -low;
    return forEachChunk(fits, 0, samples, [&](int64_t, const double* values, int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            if (std::isfinite(values[k])) {
                low = std::min(low, values[k]);
                high = std::max(high, values[k]);
            }
        }
    });
}

// One or three planes as 8-bit RGB, the file's first row at the bottom.
QImage fitsPicture(FitsFile& fits)
{
    const FitsImage& info = fits.image();
    const int planes = info.planes == 3 ? 3 : 1;
    const int64_t width = info.width;
    const int64_t n = info.width * info.height;
    double low = 0, high = 0;
    if (!displayRange(fits, n * planes, low, high))
        return QImage();
    QImage image(static_cast<int>(info.width), static_cast<int>(info.height), QImage::Format_RGB888);
    if (image.isNull())
        return image;
    uchar* const bits = image.bits();
    const qint64 stride = image.bytesPerLine();
    const qint64 bottom = image.height() - 1;
    const double factor = high > low ? 255.0 / (high - low) : 0.0;
    for (int c = 0; c < planes; ++c) {
        const bool read = forEachChunk(fits, c * n, n, [&](int64_t first, const double* values, int64_t count) {
            int64_t y = first / width;
            int64_t x = first % width;
            for (int64_t k = 0; k < count; ++k) {
                const double v = values[k];
                // Below the range and undefined (NaN) show black.
                const auto shown = static_cast<uchar>(v >= low ? std::lround(std::min(255.0, (v - low) * factor)) : 0);
                uchar* pixel = bits + (bottom - y) * stride + 3 * x;
                if (planes == 1)
                    pixel[0] = pixel[1] = pixel[2] = shown;
                else
                    pixel[c] = shown;
                if (++x == width) {
                    x = 0;
                    ++y;
                }
            }
        });
        if (!read)
            return QImage();
    }
    return image;
}

ImageFileRead readFits(const QString& path)
{
    ImageFileRead result;
    FitsFile fits(pictureMemoryBudget());
    switch (fits.scan(QFile::encodeName(path).constData())) {
    case FitsFile::Ok: break;
    case FitsFile::TooLarge: return refusedAsTooLarge(pixelLimit(kCopiesShown * kFitsBytesPerPixel));
    case FitsFile::Unreadable: return result;
    }
    const FitsImage& image = fits.image();
    if (image.planes != 1 && image.planes != 3)
        return result;
    // A compressed file's image is held inflated while the picture is made.
    const qint64 heldPerPixel = fits.compressed() ? image.planes * image.bytesPerSample() : 0;
    const qint64 limit = pixelLimit(std::max(heldPerPixel + kFitsBytesPerPixel, kCopiesShown * kFitsBytesPerPixel));
    if (exceeds(image.width, image.height, kMaxOpenPixels) || fits.memoryHeld() > pictureMemoryBudget())
        return refusedAsTooLarge(limit);
    const qint64 rowBytes = (image.width * kFitsBytesPerPixel + 3) / 4 * 4;  // RGB888 rows fill to 4 bytes
    if (peakBytes(rowBytes * image.height, fits.memoryHeld()) > pictureMemoryBudget())
        return refusedAsTooLarge(limit);
    if (!fits.open())
        return result;
    result.image = fitsPicture(fits);
    if (!result.image.isNull()) {
        result.status = ImageFileRead::Ok;
        result.fitsKeys = image.keys;
    }
    return result;
}

// Bytes per pixel of a picture decoded in format; the widest the readers
// make when the header does not tell.
qint64 decodedBytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 8;
    return std::max(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// Qt's TIFF reader reads these straight into the picture; the others
// through the TIFF library's RGBA reader.
bool tiffReadThroughRgba(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: return false;
    default: return true;
    }
}

// The file's bytes, mapped. The pages a pass reads stay in the process's
// memory as long as the mapping lasts, so a pass over a large JPEG's data
// would hold the whole file beside the picture: each pass drops the pages
// it has passed (read again, they come back from the file).
class MappedBytes {
public:
    explicit MappedBytes(const QString& path)
        : m_file(path)
    {
        const qint64 size = m_file.size();
        if (size > 0 && m_file.open(QIODevice::ReadOnly))
            m_bytes = m_file.map(0, size);
        if (m_bytes)
            m_size = size;
    }
    const uchar* data() const { return m_bytes; }
    qint64 size() const { return m_size; }
    // For one pass from the start: drops the pages before each offset it is told.
    JpegBytesPassed pass()
    {
        m_dropped = 0;
        return [this](int64_t offset) { drop(offset); };
    }
    // Drops every page read so far.
    void dropAll() { drop(m_size, 0); }
    void close()
    {
        m_file.close();  // unmaps
        m_bytes = nullptr;
        m_size = 0;
    }

private:
    // Drops the whole pages between what was dropped and offset, once they
    // come to step bytes at least.
    void drop(qint64 offset, qint64 step = qint64(1) << 20)
    {
        static const qint64 page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        const auto base = reinterpret_cast<quintptr>(m_bytes);
        const quintptr from = (base + quintptr(m_dropped) + page - 1) / page * page;
        const quintptr to = (base + quintptr(std::min(offset, m_size))) / page * page;
        if (!m_bytes || to <= from || qint64(to - from) < step)
            return;
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        m_dropped = qint64(to - base);
    }

    QFile m_file;
    const uchar* m_bytes = nullptr;
    qint64 m_size = 0;
    qint64 m_dropped = 0;  // the bytes before it are dropped
};

// A JPEG the program decodes itself, as Qt's reader would show it; null,
// with the reason logged, when it is cut or takes more than the limit.
QImage decodedJpeg(const QString& path, MappedBytes& file, const JpegLayout& jpeg, qint64 workLimit)
{
    QImage image;
    JpegPictureSink sink;
    bool cmyk = false;
    sink.start = [&](int width, int height, JpegPixels pixels) {
        cmyk = pixels == JpegPixels::Cmyk;
        image = QImage(width, height, pixels == JpegPixels::Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        return !image.isNull();
    };
    sink.row = [&](int y) { return image.scanLine(y); };
    switch (jpegDecode(file.data(), file.size(), jpeg, workLimit, sink, nullptr, file.pass())) {
    case JpegDecodeEnd::Decoded: break;
    case JpegDecodeEnd::Cut: warnIncomplete(path); return QImage();
    case JpegDecodeEnd::BeyondWork: warnBeyondWork(path); return QImage();
    case JpegDecodeEnd::Refused:
        qCWarning(lcBase, "cannot read %s: the JPEG decoder refuses it", qUtf8Printable(path));
        return QImage();
    }
    // The inks are stored inverted; Qt's reader makes RGB of them so.
    for (int y = 0; cmyk && y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto* ink = reinterpret_cast<const uchar*>(pixel + x);
            const int k = ink[3];
            pixel[x] = qRgb(k * ink[0] / 255, k * ink[1] / 255, k * ink[2] / 255);
        }
    }
    return image;
}

// An uncompressed BMP holds every row its header declares: the reader keeps
// the rows a cut file lacks as they were allocated, without an error.
bool bmpComplete(const uchar* p, qint64 size)
{
    if (size < 26)
        return false;
    const qint64 offset = qFromLittleEndian<quint32>(p + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    qint64 width = 0, height = 0, bitCount = 0;
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(p + 18);
        height = qFromLittleEndian<quint16>(p + 20);
        bitCount = qFromLittleEndian<quint16>(p + 24);
    } else {
        if (size < 34)
            return false;
        width = qFromLittleEndian<qint32>(p + 18);
        height = std::abs(static_cast<qint64>(qFromLittleEndian<qint32>(p + 22)));
        bitCount = qFromLittleEndian<quint16>(p + 28);
        const quint32 compression = qFromLittleEndian<quint32>(p + 30);
        if (compression != 0 && compression != 3)
            return true;  // run-length coded rows have no fixed length
    }
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    return width >= 0 && stride >= 0 && offset <= size && height <= (size - offset) / std::max<qint64>(1, stride);
}

// The formats the program offers, as Qt names them when it reads the content.
bool offeredFormat(const QByteArray& format)
{
    return format == "png" || format == "jpeg" || format == "tiff" || format == "bmp";
}

}  // namespace

qint64 jpegOpenWork()
{
    return jpegWorkLimit(pixelLimit(kCopiesShown));
}

bool isFitsFile(const QString& path)
{
    return FitsFile::hasFitsContent(QFile::encodeName(path).constData());
}

ImageFileRead readImageFile(const QString& path)
{
    ImageFileRead result;
    // Told without opening it: the open of a FIFO or a device waits for a
    // writer, or never ends.
    const QFileInfo info(path);
    if (!info.isFile()) {
        qCWarning(lcBase, "cannot read %s: %s", qUtf8Printable(path),
                  info.exists() ? "not a regular file" : "no such file");
        return result;
    }
    if (isFitsFile(path))
        return readFits(path);
    QImageReader reader(path);
    // The content tells the format, whatever the name says.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!offeredFormat(format)) {
        qCWarning(lcBase, "cannot read %s: no FITS, PNG, JPEG, TIFF or BMP picture", qUtf8Printable(path));
        return result;
    }
    QSize size = reader.size();  // from the header; invalid when the format does not say
    // A BMP stored top row first declares a negative height; the reader
    // reads it the right way up.
    if (format == "bmp" && size.height() < 0 && size.height() > std::numeric_limits<int>::min())
        size.setHeight(-size.height());
    if (!size.isValid())
        return result;
    // The readers check neither a JPEG's nor a BMP's length: the data the
    // header declares must be in the file.
    MappedBytes file(path);
    const uchar* bytes = file.data();
    const qint64 fileSize = file.size();
    if (!bytes)
        return result;
    // Decoding may take what the largest picture costs. A JPEG the program
    // decodes itself is judged here by what its markers tell whatever the
    // data, the rest counted as it is decoded.
    const qint64 workLimit = jpegOpenWork();
    JpegLayout jpeg;
    bool workable = true;
    qint64 decoderBytes = 0;
    if (format == "jpeg") {
        jpeg = jpegLayout(bytes, fileSize, workLimit, file.pass());
        file.dropAll();
        workable = jpeg.markedWork <= workLimit;
        decoderBytes = jpeg.wholeBuffer;
    } else if (format == "tiff") {
        // The reader's own TIFF library refuses what it refuses here, unless
        // reading the directory takes more memory at once than the budget.
        const TiffCost tiff = tiffCost(bytes, fileSize, workLimit, tiffReadThroughRgba(reader.imageFormat()));
        if (!tiff.readable) {
            qCWarning(lcBase, "cannot read %s: the TIFF library does not take its directory", qUtf8Printable(path));
            return result;
        }
        workable = tiff.work <= tiff.allowed;
        decoderBytes = tiff.held;
    }
    // The picture in the format the reader decodes to, rows filled to 4
    // bytes, and what the decoder holds besides it.
    const qint64 bytesPerPixel = decodedBytesPerPixel(reader.imageFormat());
    const qint64 pixels = qint64(size.width()) * size.height();
    const qint64 decoderPerPixel = pixels > 0 ? (decoderBytes + pixels - 1) / pixels : 0;
    const qint64 limit = pixelLimit(std::max(bytesPerPixel + decoderPerPixel, kCopiesShown * bytesPerPixel));
    if (exceeds(size.width(), size.height(), kMaxOpenPixels))
        return refusedAsTooLarge(limit);
    const qint64 rowBytes = (size.width() * bytesPerPixel + 3) / 4 * 4;
    if (peakBytes(rowBytes * size.height(), decoderBytes) > pictureMemoryBudget())
        return refusedAsTooLarge(limit);
    if (!workable) {
        warnBeyondWork(path);
        return result;
    }
    if (format == "bmp" && !bmpComplete(bytes, fileSize)) {
        warnIncomplete(path);
        return result;
    }
    QImage image;
    if (format == "jpeg" && (jpeg.arithmetic || !jpeg.ended)) {
        image = decodedJpeg(path, file, jpeg, workLimit);
    } else {
        file.close();  // the reader reads the file itself
        if (!reader.read(&image))
            return result;
    }
    if (image.isNull())
        return result;
    result.status = ImageFileRead::Ok;
    result.image = image;
    return result;
}

bool writeFitsImage(const QImage& image, const QString& fileName, const FitsKeys& keys)
{
    if (image.isNull())
        return false;
    // The writer reads 3 bytes a pixel with rows filled to 4 bytes, as RGB888
    // lays them out; FITS keeps the bottom row first.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888).mirrored(false, true);
    return CFits::io().write(QFile::encodeName(fileName).constData(), rgb.width(), rgb.height(), rgb.constBits(), 3,
                             8, keys);
}

FitsKeys fitsCaptureKeys(const QDateTime& captured, double exposureSeconds, const QString& camera)
{
    FitsKeys keys;
    if (captured.isValid())
        keys.dateObs = captured.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    keys.exposureSeconds = exposureSeconds;
    keys.instrument = camera.toStdString();
    return keys;
}

QString frameWriteFailureText(const QString& fileName)
{
    return formatText(g_ml->value("ids_savefilefail2"), {QDir::toNativeSeparators(fileName)});
}

QString quickSaveText(const QString& fileName)
{
    const QFileInfo file(fileName);
    return formatText(g_ml->value("ids_quicksaved"),
                      {file.fileName(), QDir::toNativeSeparators(file.absolutePath())});
}
