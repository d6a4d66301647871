#include "decoderreply.h"

#include "picture/picturelog.h"

#include <QDataStream>
#include <QVector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kMagic[8] = {'K', 'X', 'D', 'E', 'C', 'O', 'D', '1'};
// The rows start here: the header's page is the file's first.
constexpr int64_t kRowsAt = 4096;

struct Header {
    char magic[8];
    int32_t status;
    int32_t width;
    int32_t height;
    int32_t format;
    int64_t bytesPerLine;
    int64_t rowsAt;
    int64_t rowBytes;
    int64_t extraAt;
    int64_t extraBytes;
    int64_t maxPixels;
    int64_t calibrationNs;
    int64_t calibrationWork;
    int64_t baselineBytes;
    int64_t calibrationStartNs;
    int32_t stored;
};
static_assert(sizeof(Header) <= kRowsAt, "the header fits its page");

// The rows of a picture as QImage lays them out for itself.
int64_t naturalBytesPerLine(int width, QImage::Format format)
{
    const int64_t bits = int64_t(width) * QImage::toPixelFormat(format).bitsPerPixel();
    return (bits + 31) / 32 * 4;
}

bool writeAll(int fd, const void* data, int64_t size, int64_t at)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, p, size_t(size), at);
        if (n <= 0)
            return false;
        p += n;
        at += n;
        size -= n;
    }
    return true;
}

void unmapRows(void* info)
{
    const auto* region = static_cast<std::pair<void*, size_t>*>(info);
    munmap(region->first, region->second);
    delete region;
}

}  // namespace

bool fileUnchanged(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

int64_t residentBytes(int statm)
{
    char text[128] = {};
    const ssize_t n = statm >= 0 ? pread(statm, text, sizeof text - 1, 0) : -1;
    long pages = 0, resident = 0;
    if (n <= 0 || std::sscanf(text, "%ld %ld", &pages, &resident) != 2)
        return 0;
    static const long page = sysconf(_SC_PAGESIZE);
    return int64_t(resident) * page;
}

ReplyWriter::ReplyWriter(int fd)
    : m_fd(fd)
{
}

ReplyWriter::~ReplyWriter()
{
    if (m_rows)
        munmap(m_rows, size_t(m_rowBytes));
}

QImage ReplyWriter::picture(QSize size, QImage::Format format)
{
    if (m_rows || size.isEmpty() || format == QImage::Format_Invalid)
        return QImage(size, format);
    // Only a memory file is mapped (it takes seals; a file on a disk does
    // not): nothing another program can cut under the mapping.
    if (fcntl(m_fd, F_GET_SEALS) < 0)
        return QImage(size, format);
    const int64_t bytesPerLine = naturalBytesPerLine(size.width(), format);
    const int64_t bytes = bytesPerLine * size.height();
    if (bytes <= 0 || ftruncate(m_fd, kRowsAt + bytes) != 0)
        return QImage();
    // Its pages made at once, not a fault at a time as the decoder first writes each.
    void* rows = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_fd, kRowsAt);
    if (rows == MAP_FAILED)
        return QImage();
    m_rows = static_cast<uchar*>(rows);
    m_rowBytes = bytes;
    return QImage(m_rows, size.width(), size.height(), bytesPerLine, format);
}

bool ReplyWriter::write(const DecoderReply& reply)
{
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    const QImage& image = reply.picture.image;
    header.status = reply.picture.status;
    header.maxPixels = reply.picture.maxPixels;
    header.calibrationNs = reply.calibrationNs;
    header.calibrationWork = reply.calibrationWork;
    header.baselineBytes = reply.baselineBytes;
    header.calibrationStartNs = reply.calibrationStartNs;
    header.stored = static_cast<int32_t>(reply.stored);
    header.rowsAt = kRowsAt;
    if (!image.isNull()) {
        header.width = image.width();
        header.height = image.height();
        header.format = image.format();
        header.bytesPerLine = image.bytesPerLine();
        header.rowBytes = image.sizeInBytes();
        if (image.constBits() != m_rows) {
            // The reader made a picture of its own.
            QImage shared = picture(image.size(), image.format());
            if (shared.isNull() || shared.constBits() != m_rows)
                return false;
            for (int y = 0; y < image.height(); ++y)
                std::memcpy(shared.scanLine(y), image.constScanLine(y), size_t(image.bytesPerLine()));
            header.bytesPerLine = shared.bytesPerLine();
            header.rowBytes = shared.sizeInBytes();
        }
    }
    QByteArray extra;
    {
        QDataStream out(&extra, QIODevice::WriteOnly);
        const FitsKeys& keys = reply.picture.fitsKeys;
        out << QByteArray::fromStdString(keys.dateObs) << keys.exposureSeconds
            << QByteArray::fromStdString(keys.instrument) << reply.makerNote << image.colorTable() << reply.file;
    }
    header.extraAt = kRowsAt + header.rowBytes;
    header.extraBytes = extra.size();
    return writeAll(m_fd, extra.constData(), extra.size(), header.extraAt)
           && writeAll(m_fd, &header, sizeof header, 0);
}

bool readReply(int fd, DecoderReply& reply)
{
    struct stat st {};
    Header header{};
    if (fstat(fd, &st) != 0 || pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header)
        || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) {
        qCWarning(lcPicture, "the decoder's reply is malformed");
        return false;
    }
    const int64_t size = st.st_size;
    const bool extraInside = header.extraAt >= kRowsAt && header.extraBytes >= 0 && header.extraAt <= size
                             && header.extraBytes <= size - header.extraAt;
    const bool known = header.status >= ImageFileRead::Ok && header.status <= ImageFileRead::TooMuchWork;
    if (!extraInside || !known) {
        qCWarning(lcPicture, "the decoder's reply is malformed");
        return false;
    }
    reply.picture.status = static_cast<ImageFileRead::Status>(header.status);
    reply.picture.maxPixels = header.maxPixels;
    reply.calibrationNs = header.calibrationNs;
    reply.calibrationWork = header.calibrationWork;
    reply.baselineBytes = header.baselineBytes;
    reply.calibrationStartNs = header.calibrationStartNs;
    if (header.stored < int32_t(ExifStored::Stored) || header.stored > int32_t(ExifStored::Failed)) {
        qCWarning(lcPicture, "the decoder's reply is malformed");
        return false;
    }
    reply.stored = static_cast<ExifStored>(header.stored);

    QByteArray extra(int(header.extraBytes), Qt::Uninitialized);
    if (pread(fd, extra.data(), size_t(extra.size()), header.extraAt) != extra.size())
        return false;
    QByteArray dateObs, instrument;
    QVector<QRgb> colours;
    QDataStream in(extra);
    in >> dateObs >> reply.picture.fitsKeys.exposureSeconds >> instrument >> reply.makerNote >> colours >> reply.file;
    if (in.status() != QDataStream::Ok) {
        qCWarning(lcPicture, "the decoder's reply is malformed");
        return false;
    }
    reply.picture.fitsKeys.dateObs = dateObs.toStdString();
    reply.picture.fitsKeys.instrument = instrument.toStdString();
    if (reply.picture.status != ImageFileRead::Ok || (header.width == 0 && header.rowBytes == 0))
        return true;  // a refusal, or a maker note alone

    const auto format = static_cast<QImage::Format>(header.format);
    const bool formatKnown = header.format > QImage::Format_Invalid && header.format < QImage::NImageFormats;
    const bool shaped = formatKnown && header.width > 0 && header.height > 0
                        && header.bytesPerLine == naturalBytesPerLine(header.width, format)
                        && header.rowBytes == header.bytesPerLine * header.height && header.rowsAt == kRowsAt
                        && header.rowBytes <= header.extraAt - kRowsAt;
    if (!shaped) {
        qCWarning(lcPicture, "the decoder's reply is malformed");
        return false;
    }
    // Nothing may shrink the file under the mapping.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK);
    if (!(fcntl(fd, F_GET_SEALS) & F_SEAL_SHRINK))
        return false;
    // A private mapping: the program may draw on its picture, which copies
    // only the pages drawn on. Mapped at once, not a page at a time as the
    // picture is first read.
    void* rows =
        mmap(nullptr, size_t(header.rowBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, fd, kRowsAt);
    if (rows == MAP_FAILED)
        return false;
    auto* region = new std::pair<void*, size_t>(rows, size_t(header.rowBytes));
    QImage image(static_cast<uchar*>(rows), header.width, header.height, header.bytesPerLine, format, unmapRows,
                 region);
    if (image.isNull()) {
        unmapRows(region);
        return false;
    }
    if (!colours.isEmpty())
        image.setColorTable(colours);
    reply.picture.image = image;
    return true;
}
