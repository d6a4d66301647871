#include "cfits.h"

#include "base/baselog.h"

#include <fitsio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The library's text for a status; its message stack is emptied for the next call.
QString statusText(int status)
{
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return QString::fromLatin1(text);
}

// 16-bit samples are unsigned: the file holds them with the usual offset
// (BITPIX 16, BZERO 32768, BSCALE 1), which the library adds and removes
// when it is handed unsigned shorts.
int imageTypeToWrite(int bitpix)
{
    return bitpix == SHORT_IMG ? USHORT_IMG : bitpix;
}

// The library's data type for samples of an image that BITPIX and its scaling
// (the equivalent type) describe.
int sampleDataType(int bitpix, int equivalentType)
{
    return bitpix == SHORT_IMG && equivalentType == USHORT_IMG ? TUSHORT : CFits::bitpix2type(bitpix);
}

void reportUnread(const char* path, int status)
{
    qCWarning(lcBase, "cannot read %s: %s", path, qUtf8Printable(statusText(status)));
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
    // The disk-file call takes the name literally: "img(1).fits" is no filter
    // expression, and an existing file makes it fail instead of being replaced.
    if (fits_create_diskfile(&file, path, &status))
        return statusText(status);
    LONGLONG axes[3] = {width, height, channels};
    const int imageType = imageTypeToWrite(bitpix);
    fits_create_imgll(file, imageType, channels > 2 ? 3 : 2, axes, &status);
    writeKeys(file, keys, &status);
    const int type = sampleDataType(bitpix, imageType);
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
    std::remove(path);
    return statusText(status);
}

template <typename T>
void* readImage(fitsfile* file, int64_t n, int32_t channels, int type, int* status)
{
    if (!fitsInMemory(n * channels, sizeof(T)))
        return nullptr;
    T* data = static_cast<T*>(std::malloc(static_cast<size_t>(n * channels) * sizeof(T)));
    if (!data)
        return nullptr;
    if (channels == 1) {
        LONGLONG first[3] = {1, 1, 1};
        fits_read_pixll(file, type, first, n, nullptr, data, nullptr, status);
    } else {
        std::unique_ptr<T[]> planes(new (std::nothrow) T[static_cast<size_t>(n * channels)]);
        if (!planes) {
            std::free(data);
            return nullptr;
        }
        const T* planeStarts[4];
        for (int32_t k = 1; k <= channels; ++k) {
            LONGLONG first[3] = {1, 1, k};
            fits_read_pixll(file, type, first, n, nullptr, planes.get() + (k - 1) * n, nullptr, status);
            planeStarts[k - 1] = planes.get() + (k - 1) * n;
        }
        CFits::merge(planeStarts, data, n, channels);
    }
    if (*status) {
        std::free(data);
        return nullptr;
    }
    return data;
}

// What the primary header says of the image.
struct ImageHeader {
    int bitpix = 0;
    int equivalentType = 0;  // the BITPIX its scaling keys make of it
    int naxis = 0;
    LONGLONG axes[3] = {0, 0, 0};
    LONGLONG planes() const { return naxis >= 3 ? axes[2] : 1; }
};

// The file opened for reading with its primary header read into header (a
// failure of the header read is left in status); null, reported, when the
// file cannot be opened.
fitsfile* openImage(const char* path, ImageHeader& header, int& status)
{
    if (!path)
        return nullptr;
    fitsfile* file = nullptr;
    if (fits_open_diskfile(&file, path, READONLY, &status)) {
        reportUnread(path, status);
        return nullptr;
    }
    fits_get_img_paramll(file, 3, &header.bitpix, &header.naxis, header.axes, &status);
    fits_get_img_equivtype(file, &header.equivalentType, &status);
    return file;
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
    int status = 0;
    ImageHeader header;
    fitsfile* file = openImage(path, header, status);
    if (!file)
        return nullptr;
    const int bp = header.bitpix;
    const LONGLONG* axes = header.axes;

    void* data = nullptr;
    const bool sizeOk = axes[0] > 0 && axes[1] > 0 && axes[0] <= std::numeric_limits<int32_t>::max()
                        && axes[1] <= std::numeric_limits<int32_t>::max();
    const LONGLONG planes = header.planes();
    if (!status && sizeOk && planes >= 1 && planes <= 4) {
        data = withSampleType(bp, static_cast<void*>(nullptr), [&](auto sample) {
            return readImage<decltype(sample)>(file, axes[0] * axes[1], static_cast<int32_t>(planes),
                                               sampleDataType(bp, header.equivalentType), &status);
        });
    }
    int closeStatus = 0;
    fits_close_file(file, &closeStatus);
    if (!status)
        status = closeStatus;
    if (status) {
        reportUnread(path, status);
        std::free(data);
        return nullptr;
    }
    if (data) {
        width = static_cast<int32_t>(axes[0]);
        height = static_cast<int32_t>(axes[1]);
        channels = static_cast<int32_t>(planes);
        bitpix = bp;
    }
    return data;
}

bool CFits::imageSize(const char* path, int64_t& width, int64_t& height, int32_t& channels)
{
    int status = 0;
    ImageHeader header;
    fitsfile* file = openImage(path, header, status);
    if (!file)
        return false;
    int closeStatus = 0;
    fits_close_file(file, &closeStatus);
    const LONGLONG planes = header.planes();
    if (status || header.axes[0] <= 0 || header.axes[1] <= 0 || planes < 1 || planes > 4)
        return false;
    width = header.axes[0];
    height = header.axes[1];
    channels = static_cast<int32_t>(planes);
    return true;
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
