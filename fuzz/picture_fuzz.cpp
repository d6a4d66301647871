// Arbitrary bytes decoded as a picture, as the decoder process decodes the
// file the user opens: FITS (plain, or gzip-compressed in one member or
// several, each checked against its trailer) and the image formats the
// program offers, each checked against the memory budget before it is
// decoded. Whatever the bytes, the decoding ends in a picture or a refusal,
// and a picture is no larger than the budget allows.
#include "picture/picturebudget.h"
#include "picture/picturereader.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The image format plugins are found through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No name tells the format: FITS is known by its content, the rest by Qt's probes.
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const ImageFileRead read = readPicture(file, QStringLiteral("fuzzed"));
    const qint64 bytes = read.image.sizeInBytes();
    if ((read.status == ImageFileRead::Ok) == read.image.isNull() || bytes > pictureMemoryBudget())
        std::abort();
    return 0;
}
