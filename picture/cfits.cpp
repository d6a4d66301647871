#include "cfits.h"

#include "base/baselog.h"
#include "picture/fitsfile.h"
#include "picture/picturebudget.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <fitsio.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Calls f with a zero of the sample type that BITPIX names; fallback for a
// BITPIX that names none.
template <typename R, typename F>
R withSampleType(int32_t bitpix, R fallback, F&& f)
{
    switch (bitpix) {
    case BYTE_IMG: return f(static_cast<unsigned char>(0));
    case SHORT_IMG: return f(static_cast<unsigned short>(0));
    case LONG_IMG: return f(static_cast<int32_t>(0));
    case LONGLONG_IMG: return f(static_cast<long long>(0));
    case FLOAT_IMG: return f(0.0f);
    case DOUBLE_IMG: return f(0.0);
    default: return fallback;
    }
}

// 16-bit samples are unsigned: the file holds them with the usual offset
// (BITPIX 16, BZERO 32768, BSCALE 1), which the library adds and removes
// when it is handed unsigned shorts.
int imageTypeToWrite(int bitpix)
{
    return bitpix == SHORT_IMG ? USHORT_IMG : bitpix;
}

// True when count samples of size bytes can be addressed at all.
bool fitsInMemory(int64_t count, size_t size)
{
    return count > 0 && static_cast<uint64_t>(count) <= std::numeric_limits<size_t>::max() / 2 / size;
}

// Header values are printable ASCII (the library doubles quotes itself);
// other bytes become '?' so that the header stays valid FITS.
std::string headerText(const std::string& text)
{
    std::string out = text.substr(0, 68);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '?';
    return out;
}

void writeKeys(fitsfile* file, const FitsKeys& keys, int* status)
{
    if (!keys.dateObs.empty()) {
        const std::string date = headerText(keys.dateObs);
        fits_update_key_str(file, "DATE-OBS", date.c_str(), "start of the exposure, UTC", status);
    }
    if (keys.exposureSeconds >= 0)
        fits_update_key_dbl(file, "EXPTIME", keys.exposureSeconds, -9, "exposure time [s]", status);
    if (!keys.instrument.empty()) {
        const std::string name = headerText(keys.instrument);
        fits_update_key_str(file, "INSTRUME", name.c_str(), "camera", status);
    }
}

// Why the library could not make or write the file: it says only that a
// write failed, where the system tells why (a full disk, a file-size limit).
QString writeFailure(int status)
{
    const int error = errno;
    const QString library = fitsStatusText(status);
    if ((status == FILE_NOT_CREATED || status == WRITE_ERROR) && error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    return library;
}

// An empty text when the file was written, else why not.
template <typename T>
QString writeImage(const char* path, int64_t width, int64_t height, const unsigned char* buffer, int32_t channels,
                   int32_t bitpix, const FitsKeys& keys)
{
    const QString noMemory = QStringLiteral("out of memory");
    const int64_t n = width * height;
    if (!fitsInMemory(n * channels, sizeof(T)))
        return noMemory;
    // Split before the file exists, so that a failed allocation leaves nothing behind.
    std::unique_ptr<T[]> planes(new (std::nothrow) T[static_cast<size_t>(n * channels)]);
    if (!planes)
        return noMemory;
    const int64_t stride = sizeof(T) == 1 ? ((width * channels * 8 + 31) / 32) * 4
                                          : width * channels * static_cast<int64_t>(sizeof(T));
    T* rowPlanes[4];
    for (int64_t y = 0; y < height; ++y) {
        for (int32_t c = 0; c < channels; ++c)
            rowPlanes[c] = planes.get() + c * n + y * width;
        CFits::split(reinterpret_cast<const T*>(buffer + y * stride), rowPlanes, width, channels);
    }

    int status = 0;
    fitsfile* file = nullptr;
    errno = 0;
    // The disk-file call takes the name literally: "img(1).fits" is no filter
    // expression, and an existing file makes it fail instead of being replaced.
    if (fits_create_diskfile(&file, path, &status))
        return writeFailure(status);
    LONGLONG axes[3] = {width, height, channels};
    const int imageType = imageTypeToWrite(bitpix);
    fits_create_imgll(file, imageType, channels > 2 ? 3 : 2, axes, &status);
    writeKeys(file, keys, &status);
    const int type = imageType == USHORT_IMG ? TUSHORT : CFits::bitpix2type(bitpix);
    for (int32_t k = 1; k <= channels; ++k) {
        LONGLONG first[3] = {1, 1, k};
        fits_write_pixll(file, type, first, n, planes.get() + (k - 1) * n, &status);
    }
    int closeStatus = 0;
    fits_close_file(file, &closeStatus);
    if (!status)
        status = closeStatus;
    if (!status)
        return QString();
    const QString failure = writeFailure(status);
    std::remove(path);
    return failure;
}

// Reads the image's samples of type T into one interleaved buffer, a
// plane at a time through a small buffer; null on failure.
template <typename T>
void* readSamples(FitsFile& fits, int type, bool scaled)
{
    const FitsImage& image = fits.image();
    const int64_t n = image.width * image.height;
    const auto channels = static_cast<int32_t>(image.planes);
    if (!fitsInMemory(n * channels, sizeof(T)))
        return nullptr;
    std::unique_ptr<T, decltype(&std::free)> data(static_cast<T*>(std::malloc(static_cast<size_t>(n * channels) * sizeof(T))),
                                                  &std::free);
    if (!data)
        return nullptr;
    if (channels == 1)
        return fits.read(type, 0, n, data.get(), scaled) ? data.release() : nullptr;
    constexpr int64_t chunk = 1 << 16;
    std::unique_ptr<T[]> part(new (std::nothrow) T[chunk]);
    if (!part)
        return nullptr;
    for (int32_t c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < n; i += chunk) {
            const int64_t count = std::min(chunk, n - i);
            if (!fits.read(type, c * n + i, count, part.get(), scaled))
                return nullptr;
            T* out = data.get() + i * channels + c;
            for (int64_t k = 0; k < count; ++k)
                out[k * channels] = part[k];
        }
    }
    return data.release();
}

}  // namespace

CFits& CFits::io()
{
    static CFits fits;
    return fits;
}

bool CFits::write(const char* path, int32_t width, int32_t height, const void* buffer, int32_t channels,
                  int32_t bitpix, const FitsKeys& keys)
{
    if (!path)
        return false;
    QString failure;
    if (!buffer || width <= 0 || height <= 0) {
        failure = QStringLiteral("no picture");
    } else if (channels != 1 && channels != 3 && channels != 4) {
        // Two channels would need a third axis that a two-axis image lacks.
        failure = QStringLiteral("%1 channels").arg(channels);
    } else {
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        failure = withSampleType(bitpix, QStringLiteral("BITPIX %1").arg(bitpix), [&](auto sample) {
            return writeImage<decltype(sample)>(path, width, height, bytes, channels, bitpix, keys);
        });
    }
    if (failure.isEmpty())
        return true;
    warnNotWritten(lcBase(), QString::fromUtf8(path), failure);
    return false;
}

void* CFits::read(const char* path, int32_t& width, int32_t& height, int32_t& channels, int32_t& bitpix)
{
    if (!path)
        return nullptr;
    const QString name = QFile::decodeName(path);
    // A FIFO or a device would block the read, or never end: only files are read.
    if (!QFileInfo(name).isFile())
        return nullptr;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 size = file.size();
    const QByteArray bytes = file.readAll();
    // Part of a file would pass for one cut short, whose image may be whole.
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        return nullptr;
    // Declared after the bytes it reads, so that it ends first.
    FitsFile fits(pictureMemoryBudget());
    if (fits.scan(bytes.constData(), bytes.size(), name) != FitsFile::Ok)
        return nullptr;
    const FitsImage& image = fits.image();
    if (image.planes > 4 || image.width > std::numeric_limits<int32_t>::max()
        || image.height > std::numeric_limits<int32_t>::max() || !fits.open())
        return nullptr;
    // Unsigned 16-bit samples come back with the offset removed, all others as stored.
    const bool asUnsigned = image.unsigned16();
    void* data = withSampleType(image.bitpix, static_cast<void*>(nullptr), [&](auto sample) {
        return readSamples<decltype(sample)>(fits, asUnsigned ? TUSHORT : bitpix2type(image.bitpix), asUnsigned);
    });
    if (data) {
        width = static_cast<int32_t>(image.width);
        height = static_cast<int32_t>(image.height);
        channels = static_cast<int32_t>(image.planes);
        bitpix = image.bitpix;
    }
    return data;
}

int32_t CFits::bitpix2type(int32_t bitpix)
{
    switch (bitpix) {
    case SHORT_IMG: return TSHORT;
    case LONG_IMG: return TINT;
    case LONGLONG_IMG: return TLONGLONG;
    case FLOAT_IMG: return TFLOAT;
    case DOUBLE_IMG: return TDOUBLE;
    default: return TBYTE;
    }
}

int32_t CFits::type2bitpix(int32_t type)
{
    switch (type) {
    case TUSHORT:
    case TSHORT: return SHORT_IMG;
    case TUINT:
    case TINT: return LONG_IMG;
    case TFLOAT: return FLOAT_IMG;
    case TLONGLONG: return LONGLONG_IMG;
    case TDOUBLE: return DOUBLE_IMG;
    default: return BYTE_IMG;
    }
}
