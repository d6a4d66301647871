#include "decoderreply.h"

#include "picture/picturebudget.h"
#include "picture/picturelog.h"

#include <QVector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[8] = {'K', 'X', 'D', 'E', 'C', 'O', 'D', '3'};
static_assert(sizeof(ReplyHeader) <= kReplyRowsAt, "the header fits its page");
static_assert(sizeof(ReplyHeader) == sizeof kMagic + 21 * sizeof(int64_t), "no padding to carry stray bytes");

// What the seals keep the memory file from: nothing may change under the
// program's reading and mapping of it.
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
// Far past what a decoder's start or one decode of the reference takes.
constexpr int64_t kHourNs = int64_t(3600) * 1000 * 1000 * 1000;
// Far past the work of decoding the largest picture the program opens.
constexpr int64_t kWorkCeiling = int64_t(1) << 40;
// errno values stay below this (the kernel's MAX_ERRNO).
constexpr int64_t kMostErrno = 4095;

// The rows of a picture as QImage lays them out for itself; 0 for a width
// of none or a format without pixels.
int64_t naturalBytesPerLine(int64_t width, QImage::Format format)
{
    const int64_t bits = width * QImage::toPixelFormat(format).bitsPerPixel();
    return (bits + 31) / 32 * 4;
}

bool within(int64_t value, int64_t ceiling)
{
    return value >= 0 && value <= ceiling;
}

// The most entries a colour table of the format may have: none but for
// indexed pixels.
int64_t coloursOf(QImage::Format format)
{
    const bool indexed =
        format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
    return indexed ? int64_t(1) << QImage::toPixelFormat(format).bitsPerPixel() : 0;
}

// Writes all of data: at *at on in a memory file, or in order into a stream
// (at null). errno tells why it did not.
bool writeAll(int fd, const char* data, int64_t size, int64_t* at)
{
    while (size > 0) {
        const size_t chunk = size_t(std::min<int64_t>(size, int64_t(1) << 30));
        const ssize_t n = at ? pwrite(fd, data, chunk, *at) : ::write(fd, data, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        if (at)
            *at += n;
    }
    return true;
}

QByteArray lengthOf(int size)
{
    const auto length = uint32_t(size);
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length);
}

// The extras in the reply's layout, each byte string after its length. The
// byte strings are the reply's own, shared and not copied.
std::vector<QByteArray> extrasOf(const DecoderReply& reply)
{
    std::vector<QByteArray> pieces;
    const auto counted = [&](const QByteArray& bytes) {
        pieces.push_back(lengthOf(bytes.size()));
        pieces.push_back(bytes);
    };
    const FitsKeys& keys = reply.picture.fitsKeys;
    counted(QByteArray::fromStdString(keys.dateObs));
    pieces.emplace_back(reinterpret_cast<const char*>(&keys.exposureSeconds), int(sizeof keys.exposureSeconds));
    counted(QByteArray::fromStdString(keys.instrument));
    counted(reply.makerNote);
    // Only the colours pixels can pick: the program takes no more.
    const QImage& image = reply.picture.image;
    const QVector<QRgb> colours = image.colorTable().mid(0, int(coloursOf(image.format())));
    pieces.push_back(lengthOf(colours.size()));
    pieces.emplace_back(reinterpret_cast<const char*>(colours.constData()), colours.size() * int(sizeof(QRgb)));
    return pieces;
}

ReplyHeader headerOf(const DecoderReply& reply, const std::vector<QByteArray>& extras)
{
    ReplyHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.status = reply.picture.status;
    header.stored = int64_t(reply.stored);
    header.maxPixels = reply.picture.maxPixels;
    header.calibrationNs = reply.calibrationNs;
    header.calibrationStartNs = reply.calibrationStartNs;
    header.calibrationWork = reply.calibrationWork;
    header.baselineBytes = reply.baselineBytes;
    header.costliestNs = reply.costliestNs;
    header.storeNsPerMiB = reply.storeNsPerMiB;
    header.storeError = reply.storeError;
    header.kept = int64_t(reply.kept);
    header.keptError = reply.keptError;
    header.printBytes = reply.print.bytes;
    header.printCrc = reply.print.crc;
    const QImage& image = reply.picture.image;
    if (!image.isNull()) {
        header.width = image.width();
        header.height = image.height();
        header.format = image.format();
        header.bytesPerLine = naturalBytesPerLine(image.width(), image.format());
        header.rowBytes = header.bytesPerLine * image.height();
    }
    header.extraAt = kReplyRowsAt + header.rowBytes;
    for (const QByteArray& piece : extras)
        header.extraBytes += piece.size();
    return header;
}

// The header's page as it lies at the reply's start.
std::array<char, kReplyRowsAt> pageOf(const ReplyHeader& header)
{
    std::array<char, kReplyRowsAt> page{};
    std::memcpy(page.data(), &header, sizeof header);
    return page;
}

// The shape of the picture a header announces.
struct Shape {
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
    int64_t bytesPerLine = 0;
    int64_t rowBytes = 0;
};

// What is wrong with the header of a reply of size bytes; null for nothing.
// Each figure is checked in range before another is made from it.
const char* headerFault(const ReplyHeader& h, int64_t size, Shape& shape)
{
    const int64_t budget = pictureMemoryBudget();
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0)
        return "no reply's header";
    if (h.status < ImageFileRead::Ok || h.status > ImageFileRead::JbigTiff)
        return "an unknown status";
    if (h.stored < int64_t(ExifStored::Stored) || h.stored > int64_t(ExifStored::NotWritten))
        return "an unknown outcome of the EXIF step";
    // The system's reason a store's file was not written, or none.
    if (h.stored == int64_t(ExifStored::NotWritten) ? h.storeError < 1 || h.storeError > kMostErrno : h.storeError != 0)
        return "a write error out of range";
    if (h.kept < int64_t(EntriesKept::Kept) || h.kept > int64_t(EntriesKept::NoRoom))
        return "an unknown outcome of the entries kept";
    // The system's reason the entries' file could not be read, or none.
    if (h.kept == int64_t(EntriesKept::Unreadable) ? h.keptError < 1 || h.keptError > kMostErrno : h.keptError != 0)
        return "a read error out of range";
    if (!within(h.printBytes, std::numeric_limits<int64_t>::max()) || !within(h.printCrc, 0xFFFFFFFFLL))
        return "a file's print out of range";
    // The pixel limit is told the user: a refusal for size says one, nothing else does.
    if (h.status == ImageFileRead::TooLarge ? h.maxPixels < 1 || h.maxPixels > kMaxOpenPixels : h.maxPixels != 0)
        return "a pixel limit out of range";
    if (!within(h.calibrationNs, kHourNs) || !within(h.calibrationStartNs, kHourNs)
        || !within(h.calibrationWork, kWorkCeiling) || !within(h.baselineBytes, budget)
        || !within(h.costliestNs, kHourNs) || !within(h.storeNsPerMiB, kHourNs))
        return "calibration figures out of range";
    if (h.width != 0 || h.height != 0 || h.format != 0 || h.bytesPerLine != 0 || h.rowBytes != 0) {
        if (h.status != ImageFileRead::Ok)
            return "a picture with a refusal";
        if (h.width <= 0 || h.height <= 0 || h.width > kMaxOpenPixels / h.height)
            return "a picture size out of range";
        if (h.format <= QImage::Format_Invalid || h.format >= QImage::NImageFormats
            || QImage::toPixelFormat(QImage::Format(h.format)).bitsPerPixel() == 0)
            return "an unknown picture format";
        shape.width = int(h.width);
        shape.height = int(h.height);
        shape.format = QImage::Format(h.format);
        // Neither product overflows: the pixels are at most the limit, 64 bits each.
        shape.bytesPerLine = naturalBytesPerLine(h.width, shape.format);
        shape.rowBytes = shape.bytesPerLine * h.height;
        if (h.bytesPerLine != shape.bytesPerLine || h.rowBytes != shape.rowBytes)
            return "rows of another length than the picture's";
    }
    if (h.extraAt != kReplyRowsAt + shape.rowBytes)
        return "extras elsewhere than after the rows";
    if (h.extraBytes < 0 || h.extraBytes > budget - shape.rowBytes)
        return "rows and extras beyond the memory budget";
    if (size != h.extraAt + h.extraBytes)
        return "a reply of another length than its parts";
    return nullptr;
}

// Where a reply's bytes are read from, all inside it.
class ReplySource {
public:
    virtual ~ReplySource() = default;
    // size bytes from at into to; false when they cannot be read.
    virtual bool copy(int64_t at, void* to, int64_t size) const = 0;
    // The picture over the rows where they lie; null when it cannot be.
    virtual QImage rows(const Shape& shape) const = 0;
};

// The extras' fields in order, each length checked against what remains
// before anything is made of it.
class ExtrasReader {
public:
    ExtrasReader(const ReplySource& source, int64_t at, int64_t size)
        : m_source(source)
        , m_at(at)
        , m_left(size)
    {
    }
    bool bytes(QByteArray& out)
    {
        uint32_t length = 0;
        if (!fixed(&length, sizeof length) || length > m_left)
            return false;
        out = QByteArray(int(length), Qt::Uninitialized);
        return fixed(out.data(), length);
    }
    bool number(double& out) { return fixed(&out, sizeof out); }
    bool colours(QVector<QRgb>& out, int64_t most)
    {
        uint32_t count = 0;
        if (!fixed(&count, sizeof count) || count > most || int64_t(count) * int64_t(sizeof(QRgb)) > m_left)
            return false;
        out.resize(int(count));
        return fixed(out.data(), int64_t(count) * int64_t(sizeof(QRgb)));
    }
    bool allRead() const { return m_left == 0; }

private:
    bool fixed(void* to, int64_t size)
    {
        if (size > m_left || !m_source.copy(m_at, to, size))
            return false;
        m_at += size;
        m_left -= size;
        return true;
    }
    const ReplySource& m_source;
    int64_t m_at;
    int64_t m_left;
};

// The reply of size bytes, read and checked the same whichever way it came.
bool parseReply(const ReplySource& source, int64_t size, DecoderReply& out)
{
    const auto malformed = [](const char* what) {
        qCWarning(lcPicture, "the decoder's reply is malformed: %s", what);
        return false;
    };
    ReplyHeader header{};
    Shape shape;
    if (size < int64_t(sizeof header) || !source.copy(0, &header, sizeof header))
        return malformed("it is cut short");
    if (const char* fault = headerFault(header, size, shape))
        return malformed(fault);
    DecoderReply reply;
    reply.picture.status = ImageFileRead::Status(header.status);
    reply.picture.maxPixels = header.maxPixels;
    reply.stored = ExifStored(header.stored);
    reply.calibrationNs = header.calibrationNs;
    reply.calibrationStartNs = header.calibrationStartNs;
    reply.calibrationWork = header.calibrationWork;
    reply.baselineBytes = header.baselineBytes;
    reply.costliestNs = header.costliestNs;
    reply.storeNsPerMiB = header.storeNsPerMiB;
    reply.storeError = int(header.storeError);
    reply.kept = EntriesKept(header.kept);
    reply.keptError = int(header.keptError);
    reply.print.bytes = header.printBytes;
    reply.print.crc = uint32_t(header.printCrc);

    ExtrasReader extras(source, header.extraAt, header.extraBytes);
    FitsKeys& keys = reply.picture.fitsKeys;
    QByteArray dateObs, instrument;
    QVector<QRgb> colours;
    if (!extras.bytes(dateObs) || !extras.number(keys.exposureSeconds) || !extras.bytes(instrument)
        || !extras.bytes(reply.makerNote) || !extras.colours(colours, coloursOf(shape.format))
        || !extras.allRead())
        return malformed("extras out of their bounds");
    keys.dateObs = dateObs.toStdString();
    keys.instrument = instrument.toStdString();
    if (shape.rowBytes > 0) {
        reply.picture.image = source.rows(shape);
        if (reply.picture.image.isNull()) {
            qCWarning(lcPicture, "cannot hold the %d x %d picture the decoder replied", shape.width, shape.height);
            return false;
        }
        if (!colours.isEmpty())
            reply.picture.image.setColorTable(colours);
    }
    out = reply;
    return true;
}

void unmapRows(void* info)
{
    const auto* region = static_cast<std::pair<void*, size_t>*>(info);
    munmap(region->first, region->second);
    delete region;
}

class MemoryFileSource : public ReplySource {
public:
    explicit MemoryFileSource(int fd)
        : m_fd(fd)
    {
    }
    bool copy(int64_t at, void* to, int64_t size) const override
    {
        auto* bytes = static_cast<char*>(to);
        while (size > 0) {
            const ssize_t n = pread(m_fd, bytes, size_t(size), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            at += n;
            size -= n;
        }
        return true;
    }
    QImage rows(const Shape& shape) const override
    {
        // The memory file's own pages, mapped at once rather than a page at
        // a time as the picture is first read: read-only while they are
        // mapped (a writable private mapping is populated by copying every
        // page), then writable, so that drawing on the picture copies only
        // the pages drawn on. The page holds the one copy of its pixels.
        void* rows = mmap(nullptr, size_t(shape.rowBytes), PROT_READ, MAP_PRIVATE | MAP_POPULATE, m_fd, kReplyRowsAt);
        if (rows == MAP_FAILED)
            return QImage();
        if (mprotect(rows, size_t(shape.rowBytes), PROT_READ | PROT_WRITE) != 0) {
            munmap(rows, size_t(shape.rowBytes));
            return QImage();
        }
        auto* region = new std::pair<void*, size_t>(rows, size_t(shape.rowBytes));
        QImage image(static_cast<uchar*>(rows), shape.width, shape.height, int(shape.bytesPerLine), shape.format,
                     unmapRows, region);
        if (image.isNull())
            unmapRows(region);
        return image;
    }

private:
    int m_fd;
};

void releaseStream(void* held)
{
    delete static_cast<QByteArray*>(held);
}

class StreamSource : public ReplySource {
public:
    explicit StreamSource(const QByteArray& stream)
        : m_stream(stream)
    {
    }
    bool copy(int64_t at, void* to, int64_t size) const override
    {
        std::memcpy(to, m_stream.constData() + at, size_t(size));
        return true;
    }
    QImage rows(const Shape& shape) const override
    {
        // The picture keeps a share of the bytes; as they are shared, it
        // copies them before it is changed (an indexed picture's colours
        // set on it among the changes).
        auto* held = new QByteArray(m_stream);
        const QImage image(reinterpret_cast<const uchar*>(held->constData() + kReplyRowsAt), shape.width,
                           shape.height, int(shape.bytesPerLine), shape.format, releaseStream, held);
        if (image.isNull())
            releaseStream(held);
        return image;
    }

private:
    const QByteArray& m_stream;
};

}  // namespace

int64_t replyStreamLimit()
{
    return kReplyRowsAt + pictureMemoryBudget();
}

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

ReplyWriter::ReplyWriter(int memfd, int streamFd)
    : m_memfd(memfd)
    , m_streamFd(streamFd)
{
}

ReplyWriter::~ReplyWriter()
{
    if (m_rows)
        munmap(m_rows, size_t(m_rowBytes));
}

void ReplyWriter::streamIfTooLarge(int error)
{
    if (error == EFBIG && m_streamFd >= 0)
        m_streaming = true;
}

bool ReplyWriter::mappable() const
{
    // Only a memory file made to take seals is mapped, as the program makes
    // its replies: it has no name another program could open it by to cut
    // it under the mapping. A file on a disk takes no seals, and one on a
    // memory file system (which has a name) comes with F_SEAL_SEAL set.
    const int seals = fcntl(m_memfd, F_GET_SEALS);
    return !m_rows && seals >= 0 && !(seals & F_SEAL_SEAL);
}

uchar* ReplyWriter::mapRows(QSize size, QImage::Format format)
{
    if (int64_t(size.width()) * size.height() > kMaxOpenPixels)
        return nullptr;
    const int64_t bytes = naturalBytesPerLine(size.width(), format) * size.height();
    if (bytes <= 0)
        return nullptr;
    if (ftruncate(m_memfd, kReplyRowsAt + bytes) != 0) {
        streamIfTooLarge(errno);
        return nullptr;
    }
    void* rows = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, m_memfd, kReplyRowsAt);
    if (rows == MAP_FAILED)
        return nullptr;
    // Its pages made at once, writable, not a fault at a time as the decoder
    // first writes each (a populated shared mapping would still take a fault
    // at each page's first write). Memory that cannot be had is told here,
    // not by a signal at the write; a kernel without it (before 5.14)
    // faults them in as they are written.
    if (madvise(rows, size_t(bytes), MADV_POPULATE_WRITE) != 0 && errno != EINVAL) {
        munmap(rows, size_t(bytes));
        return nullptr;
    }
    m_rows = static_cast<uchar*>(rows);
    m_rowBytes = bytes;
    return m_rows;
}

QImage ReplyWriter::picture(QSize size, QImage::Format format)
{
    // A second picture, and one of a reply that goes to the stream, are of the heap.
    if (m_streaming || !mappable() || size.isEmpty() || format == QImage::Format_Invalid)
        return QImage(size, format);
    if (uchar* rows = mapRows(size, format))
        return QImage(rows, size.width(), size.height(), int(naturalBytesPerLine(size.width(), format)), format);
    return m_streaming ? QImage(size, format) : QImage();
}

bool ReplyWriter::write(const DecoderReply& reply)
{
    // Rows as the header tells them, one after the other: a picture over
    // memory laid out otherwise is copied first.
    QImage rows = reply.picture.image;
    if (!rows.isNull() && rows.bytesPerLine() != naturalBytesPerLine(rows.width(), rows.format()))
        rows = rows.copy();
    const std::vector<QByteArray> extras = extrasOf(reply);
    const ReplyHeader header = headerOf(reply, extras);
    if (!m_streaming && writeMemory(header, rows, extras))
        return true;
    return m_streaming && writeStream(header, rows, extras);
}

bool ReplyWriter::writeMemory(const ReplyHeader& header, const QImage& rows, const std::vector<QByteArray>& extras)
{
    if (m_rows && rows.constBits() != m_rows) {
        // Rows made for a picture the reply does not carry (a reader that
        // failed, or changed its picture's format): the file is cut below.
        munmap(m_rows, size_t(m_rowBytes));
        m_rows = nullptr;
    }
    if (!rows.isNull() && rows.constBits() != m_rows) {
        // The reader made a picture of its own.
        if (!mappable() || !mapRows(rows.size(), rows.format()))
            return false;
        std::memcpy(m_rows, rows.constBits(), size_t(header.rowBytes));
    }
    const auto failed = [this] {
        streamIfTooLarge(errno);
        return false;
    };
    // Exactly as long as the reply, which the program checks.
    int64_t at = header.extraAt;
    if (ftruncate(m_memfd, at + header.extraBytes) != 0)
        return failed();
    for (const QByteArray& piece : extras) {
        if (!writeAll(m_memfd, piece.constData(), piece.size(), &at))
            return failed();
    }
    // The header last: a reply cut short by a failed write carries none.
    const std::array<char, kReplyRowsAt> page = pageOf(header);
    at = 0;
    return writeAll(m_memfd, page.data(), int64_t(page.size()), &at) || failed();
}

bool ReplyWriter::writeStream(const ReplyHeader& header, const QImage& rows, const std::vector<QByteArray>& extras)
{
    const std::array<char, kReplyRowsAt> page = pageOf(header);
    if (!writeAll(m_streamFd, page.data(), int64_t(page.size()), nullptr)
        || (header.rowBytes > 0
            && !writeAll(m_streamFd, reinterpret_cast<const char*>(rows.constBits()), header.rowBytes, nullptr)))
        return false;
    for (const QByteArray& piece : extras) {
        if (!writeAll(m_streamFd, piece.constData(), piece.size(), nullptr))
            return false;
    }
    return true;
}

bool readReply(int memfd, DecoderReply& reply)
{
    // Sealed before its size is taken: a writable mapping the decoder left
    // to another process keeps the seals off, and the reply unread.
    const int error = fcntl(memfd, F_ADD_SEALS, kSeals) == 0 ? 0 : errno;
    const int seals = fcntl(memfd, F_GET_SEALS);
    if (seals < 0 || (seals & kSeals) != kSeals) {
        qCWarning(lcPicture, "the decoder's reply is malformed: its memory file cannot be sealed (%s)",
                  strerror(error));
        return false;
    }
    struct stat st {};
    if (fstat(memfd, &st) != 0) {
        qCWarning(lcPicture, "the decoder's reply is malformed: its memory file cannot be read (%s)", strerror(errno));
        return false;
    }
    return parseReply(MemoryFileSource(memfd), st.st_size, reply);
}

bool readReplyBytes(const QByteArray& stream, DecoderReply& reply)
{
    return parseReply(StreamSource(stream), stream.size(), reply);
}
