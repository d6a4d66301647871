// Arbitrary bytes opened as a picture, as the user's Open does: FITS (plain,
// or gzip-compressed in one member or several, each checked against its
// trailer) and the image formats the program offers, each checked against the
// memory budget before it is decoded. Whatever the bytes, the open ends in a picture
// or a refusal, and an opened picture is no larger than the budget allows.
#include "base/imagefile.h"
#include "base/picturebudget.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The image format plugins are found through the application.
    static QCoreApplication app(*argc, *argv);
    char name[] = "/tmp/kelvrix-picture-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    g_path = QString::fromLocal8Bit(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
            std::abort();
    }
    // No name tells the format: FITS is known by its content, the rest by Qt's probes.
    const ImageFileRead read = readImageFile(g_path);
    const qint64 bytes = read.image.sizeInBytes();
    if ((read.status == ImageFileRead::Ok) == read.image.isNull() || bytes > pictureMemoryBudget())
        std::abort();
    return 0;
}
