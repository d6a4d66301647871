#include "imagefile.h"

#include "base/maploader.h"
#include "base/saveformat.h"
#include "base/textformat.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <cstdlib>
#include <fitsio.h>
#include <memory>

namespace {

bool tooLarge(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width > kMaxOpenPixels / height;
}

// FITS samples of one or three planes as 8-bit RGB rows; 16-bit samples keep
// their top byte. The file's first row becomes the picture's bottom row.
QImage fitsToImage(const void* data, int width, int height, int channels, int bitpix)
{
    if ((channels != 1 && channels != 3) || (bitpix != BYTE_IMG && bitpix != SHORT_IMG))
        return QImage();
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto* words = static_cast<const unsigned short*>(data);
    for (int y = 0; y < height; ++y) {
        uchar* out = image.scanLine(height - 1 - y);
        const qint64 row = static_cast<qint64>(y) * width * channels;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const qint64 i = row + static_cast<qint64>(x) * channels + (channels == 3 ? c : 0);
                out[3 * x + c] = bitpix == BYTE_IMG ? bytes[i] : static_cast<uchar>(words[i] >> 8);
            }
        }
    }
    return image;
}

ImageFileRead readFits(const QString& path)
{
    ImageFileRead result;
    const QByteArray name = QFile::encodeName(path);
    int64_t width = 0, height = 0;
    int32_t channels = 0;
    if (!CFits::io().imageSize(name.constData(), width, height, channels))
        return result;
    if (tooLarge(width, height)) {
        result.status = ImageFileRead::TooLarge;
        return result;
    }
    int32_t w = 0, h = 0, bitpix = 0;
    std::unique_ptr<void, decltype(&std::free)> data(CFits::io().read(name.constData(), w, h, channels, bitpix),
                                                     &std::free);
    if (!data)
        return result;
    result.image = fitsToImage(data.get(), w, h, channels, bitpix);
    if (!result.image.isNull())
        result.status = ImageFileRead::Ok;
    return result;
}

}  // namespace

ImageFileRead readImageFile(const QString& path)
{
    if (isFitsName(path))
        return readFits(path);
    ImageFileRead result;
    QImageReader reader(path);
    const QSize size = reader.size();  // from the header; invalid when the format does not say
    if (tooLarge(size.width(), size.height())) {
        result.status = ImageFileRead::TooLarge;
        return result;
    }
    QImage image;
    if (!size.isValid() || !reader.read(&image) || image.isNull())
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
