#include "picturereader.h"

#include "picture/picturelog.h"
#include "picture/fitsfile.h"
#include "picture/jpegdecode.h"
#include "picture/jpegscans.h"
#include "picture/picturebudget.h"
#include "picture/tiffstrips.h"

#include <QFileInfo>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <fitsio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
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
    qCWarning(lcPicture, "cannot read %s: the data ends before the picture", qUtf8Printable(path));
}

void warnBeyondWork(const QString& path)
{
    qCWarning(lcPicture, "cannot read %s: its scans take more decoding than the largest picture", qUtf8Printable(path));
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

// A new picture of the size and format, its pixels where memory puts them
// (in the process's own heap when it is not given).
QImage newPicture(const PictureMemory& memory, int width, int height, QImage::Format format)
{
    return memory ? memory(QSize(width, height), format) : QImage(width, height, format);
}

// One or three planes as 8-bit RGB, the file's first row at the bottom.
QImage fitsPicture(FitsFile& fits, const PictureMemory& memory)
{
    const FitsImage& info = fits.image();
    const int planes = info.planes == 3 ? 3 : 1;
    const int64_t width = info.width;
    const int64_t n = info.width * info.height;
    double low = 0, high = 0;
    if (!displayRange(fits, n * planes, low, high))
        return QImage();
    QImage image = newPicture(memory, static_cast<int>(info.width), static_cast<int>(info.height),
                              QImage::Format_RGB888);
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

ImageFileRead readFits(const QByteArray& file, const QString& name, const PictureMemory& memory, bool decode)
{
    ImageFileRead result;
    FitsFile fits(pictureMemoryBudget());
    switch (fits.scan(file.constData(), file.size(), name)) {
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
    if (!decode) {
        result.status = ImageFileRead::Ok;
        return result;
    }
    if (!fits.open())
        return result;
    result.image = fitsPicture(fits, memory);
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

// A JPEG the program decodes itself, as Qt's reader would show it; null,
// with the reason logged, when it is cut or takes more than the limit (or
// than what more, asked once the work counted passes it, allows).
QImage decodedJpeg(const QString& name, const QByteArray& file, const JpegLayout& jpeg, qint64 workLimit,
                   std::function<int64_t()> more, const PictureMemory& memory, ImageFileRead::Status& status)
{
    QImage image;
    JpegPictureSink sink;
    bool cmyk = false;
    sink.start = [&](int width, int height, JpegPixels pixels) {
        cmyk = pixels == JpegPixels::Cmyk;
        image = newPicture(memory, width, height,
                           pixels == JpegPixels::Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        return !image.isNull();
    };
    sink.row = [&](int y) { return image.scanLine(y); };
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    switch (jpegDecode(bytes, file.size(), jpeg, workLimit, sink, nullptr, std::move(more))) {
    case JpegDecodeEnd::Decoded: break;
    case JpegDecodeEnd::Cut: warnIncomplete(name); return QImage();
    case JpegDecodeEnd::BeyondWork:
        warnBeyondWork(name);
        status = ImageFileRead::TooMuchWork;
        return QImage();
    case JpegDecodeEnd::Refused:
        qCWarning(lcPicture, "cannot read %s: the JPEG decoder refuses it", qUtf8Printable(name));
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

}  // namespace

// The format the program offers whose signature the file begins with, as
// Qt's readers tell them (a TIFF or BigTIFF in either byte order); empty for
// none. Told here, so that the decoder loads the one reader it needs rather
// than every image plugin to ask each.
QByteArray pictureFormatOf(const QByteArray& file)
{
    if (file.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (file.startsWith(QByteArray("\xff\xd8", 2)))
        return "jpeg";
    for (const char* tiff : {"II\x2a\x00", "MM\x00\x2a", "II\x2b\x00", "MM\x00\x2b"}) {
        if (file.startsWith(QByteArray(tiff, 4)))
            return "tiff";
    }
    if (file.startsWith("BM"))
        return "bmp";
    return QByteArray();
}

qint64 jpegOpenWork()
{
    return jpegWorkLimit(pixelLimit(kCopiesShown));
}

namespace {
std::atomic<qint64> g_jpegWorkAllowed{0};
std::function<qint64()> g_askJpegWork;  // the decoder's thread only
}

void allowJpegWork(qint64 work)
{
    g_jpegWorkAllowed = work;
}

void allowJpegWorkLater(std::function<qint64()> ask)
{
    g_askJpegWork = std::move(ask);
}

qint64 jpegWorkAllowed()
{
    return std::max(jpegOpenWork(), g_jpegWorkAllowed.load());
}

namespace {

// What this process may allow beyond jpegOpenWork(), asked for once a
// picture needs more and the allowance is yet to come.
qint64 jpegWorkAllowedNow()
{
    if (g_askJpegWork)
        allowJpegWork(std::exchange(g_askJpegWork, nullptr)());
    return jpegWorkAllowed();
}

}  // namespace

bool isFitsContent(const QByteArray& file)
{
    return FitsFile::hasFitsContent(file.constData(), file.size());
}

namespace {

// The picture, or (decode false) what the guards say before anything of it
// is decoded: Ok with no picture when it is to be decoded.
ImageFileRead judgedOrRead(const QByteArray& file, const QString& name, const PictureMemory& memory, bool decode)
{
    ImageFileRead result;
    if (isFitsContent(file))
        return readFits(file, name, memory, decode);
    // The content tells the format, whatever the name says.
    const QByteArray format = pictureFormatOf(file);
    if (format.isEmpty()) {
        qCWarning(lcPicture, "cannot read %s: no FITS, PNG, JPEG, TIFF or BMP picture", qUtf8Printable(name));
        return result;
    }
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, format);
    QSize size = reader.size();  // from the header; invalid when the format does not say
    // A BMP stored top row first declares a negative height; the reader
    // reads it the right way up.
    if (format == "bmp" && size.height() < 0 && size.height() > std::numeric_limits<int>::min())
        size.setHeight(-size.height());
    if (!size.isValid())
        return result;
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    const qint64 fileSize = file.size();
    // A JPEG the program decodes itself is judged here by what its markers
    // tell whatever the data, the rest counted as it is decoded; so are the
    // JPEG strips of a TIFF. Any other decoding is bounded as it runs, by the
    // process that decodes.
    // What the process may allow beyond what any picture's markers come to
    // is asked for only by a picture that needs more.
    qint64 workLimit = jpegWorkAllowed();
    JpegLayout jpeg;
    bool workable = true;
    qint64 decoderBytes = 0;
    if (format == "jpeg") {
        jpeg = jpegLayout(bytes, fileSize, workLimit);
        if (jpeg.markedWork > workLimit && jpegWorkAllowedNow() > workLimit) {
            workLimit = jpegWorkAllowed();
            jpeg = jpegLayout(bytes, fileSize, workLimit);
        }
        workable = jpeg.markedWork <= workLimit;
        decoderBytes = jpeg.wholeBuffer;
    } else if (format == "tiff") {
        // The reader's own TIFF library refuses what it refuses here, unless
        // reading the directory takes more memory at once than the budget.
        const bool rgba = tiffReadThroughRgba(reader.imageFormat());
        TiffCost tiff = tiffCost(bytes, fileSize, workLimit, rgba);
        if (tiff.readable && !tiff.jbig && tiff.work > tiff.allowed && jpegWorkAllowedNow() > workLimit) {
            workLimit = jpegWorkAllowed();
            tiff = tiffCost(bytes, fileSize, workLimit, rgba);
        }
        if (!tiff.readable) {
            qCWarning(lcPicture, "cannot read %s: the TIFF library does not take its directory", qUtf8Printable(name));
            return result;
        }
        if (tiff.jbig) {
            qCWarning(lcPicture, "cannot read %s: JBIG-compressed TIFFs are not opened", qUtf8Printable(name));
            result.status = ImageFileRead::JbigTiff;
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
        warnBeyondWork(name);
        result.status = ImageFileRead::TooMuchWork;
        return result;
    }
    if (format == "bmp" && !bmpComplete(bytes, fileSize)) {
        warnIncomplete(name);
        return result;
    }
    if (!decode) {
        result.status = ImageFileRead::Ok;
        result.maxPixels = limit;
        return result;
    }
    QImage image;
    if (format == "jpeg" && (jpeg.arithmetic || !jpeg.ended)) {
        // Its decoding counts work its markers do not tell: past the
        // allowance it has, it asks for what it may have beyond.
        image = decodedJpeg(name, file, jpeg, workLimit, jpegWorkAllowedNow, memory, result.status);
    } else {
        // A reader that makes the picture in the format it announced decodes
        // into the memory given; one that does not makes its own.
        if (reader.imageFormat() != QImage::Format_Invalid)
            image = newPicture(memory, size.width(), size.height(), reader.imageFormat());
        if (!reader.read(&image))
            return result;
    }
    if (image.isNull())
        return result;
    result.status = ImageFileRead::Ok;
    result.image = image;
    return result;
}

}  // namespace

ImageFileRead readPicture(const QByteArray& file, const QString& name, const PictureMemory& memory)
{
    return judgedOrRead(file, name, memory, true);
}

ImageFileRead::Status pictureVerdict(const QByteArray& file, const QString& name)
{
    return judgedOrRead(file, name, {}, false).status;
}

qint64 pictureCap(const QByteArray& file, const QString& name)
{
    const ImageFileRead judged = judgedOrRead(file, name, {}, false);
    return judged.status == ImageFileRead::Ok ? judged.maxPixels : 0;
}

ImageFileRead readImageFile(const QString& path)
{
    ImageFileRead result;
    // Told without opening it: the open of a FIFO or a device waits for a
    // writer, or never ends.
    const QFileInfo info(path);
    if (!info.isFile()) {
        qCWarning(lcPicture, "cannot read %s: %s", qUtf8Printable(path),
                  info.exists() ? "not a regular file" : "no such file");
        return result;
    }
    QFile file(path);
    if (file.size() > pictureMemoryBudget())
        return refusedAsTooLarge(kMaxOpenPixels);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPicture, "cannot read %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return result;
    }
    return readPicture(file.readAll(), path, {});
}
