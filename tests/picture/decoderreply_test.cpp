// The decoder's reply: what the decoder writes, the program reads back whole,
// through the memory file and through the stream it goes by when the memory
// file may not grow. A reply with any one figure out of its bounds, one cut
// short, or one in a memory file that cannot be sealed is refused with one
// warning, without a crash and without allocating what it claims.
#include "logcapture.h"
#include "testenv.h"

#include "picture/decoderreply.h"
#include "picture/picturebudget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

namespace decoderreplytest {

int memoryFile(bool sealable = true)
{
    return memfd_create("reply-test", MFD_CLOEXEC | (sealable ? MFD_ALLOW_SEALING : 0u));
}

QByteArray contents(int fd)
{
    QByteArray bytes(int(lseek(fd, 0, SEEK_END)), '\0');
    return pread(fd, bytes.data(), size_t(bytes.size()), 0) == bytes.size() ? bytes : QByteArray();
}

// The name of the file mapped where p lies in this process; empty for none.
QByteArray mappedFrom(const void* p)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QByteArray();
    const auto at = reinterpret_cast<quintptr>(p);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (range.size() == 2 && range[0].toULongLong(nullptr, 16) <= at && at < range[1].toULongLong(nullptr, 16))
            return fields.mid(5).join(' ');
    }
    return QByteArray();
}

// A picture whose every row differs, each byte below values.
void paint(QImage& image, int values = 256)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.bytesPerLine(); ++x)
            row[x] = uchar((x * 7 + y * 13) % values);
    }
}

// What a writer over a fresh memory file sent of the reply that make gave
// (drawing its picture in the writer's memory or not): the memory file, and
// the stream, which the writer takes when the memory file may not grow past
// limit bytes (none when negative).
struct Sent {
    int memfd = -1;
    QByteArray stream;
    bool written = false;
    DecoderReply reply;  // as sent, its picture copied out of the writer's memory
    Sent() = default;
    Sent(const Sent&) = delete;
    Sent& operator=(const Sent&) = delete;
    ~Sent()
    {
        if (memfd >= 0)
            close(memfd);
    }
};

void send(Sent& sent, const std::function<DecoderReply(ReplyWriter&)>& make, int64_t limit)
{
    sent.memfd = memoryFile();
    int ends[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // Read as the writer writes: a reply larger than the socket's buffer.
    std::thread reader([&] {
        char chunk[65536];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) != 0;) {
            if (n > 0)
                sent.stream.append(chunk, int(n));
            else if (errno != EINTR)
                break;
        }
    });
    {
        std::optional<testenv::FileSizeLimit> limited;
        if (limit >= 0)
            limited.emplace(rlim_t(limit));
        ReplyWriter writer(sent.memfd, ends[1]);
        const DecoderReply reply = make(writer);
        sent.written = writer.write(reply);
        sent.reply = reply;
        sent.reply.picture.image = reply.picture.image.copy();
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);
}

void expectSame(const DecoderReply& got, const DecoderReply& sent)
{
    EXPECT_EQ(got.picture.status, sent.picture.status);
    EXPECT_EQ(got.picture.maxPixels, sent.picture.maxPixels);
    EXPECT_EQ(got.picture.fitsKeys.dateObs, sent.picture.fitsKeys.dateObs);
    EXPECT_EQ(got.picture.fitsKeys.exposureSeconds, sent.picture.fitsKeys.exposureSeconds);
    EXPECT_EQ(got.picture.fitsKeys.instrument, sent.picture.fitsKeys.instrument);
    EXPECT_EQ(got.makerNote, sent.makerNote);
    EXPECT_EQ(got.calibrationNs, sent.calibrationNs);
    EXPECT_EQ(got.calibrationStartNs, sent.calibrationStartNs);
    EXPECT_EQ(got.calibrationWork, sent.calibrationWork);
    EXPECT_EQ(got.baselineBytes, sent.baselineBytes);
    EXPECT_EQ(got.costliestNs, sent.costliestNs);
    EXPECT_EQ(got.storeNsPerMiB, sent.storeNsPerMiB);
    EXPECT_EQ(got.stored, sent.stored);
    EXPECT_EQ(got.storeError, sent.storeError);
    EXPECT_EQ(got.kept, sent.kept);
    EXPECT_EQ(got.keptError, sent.keptError);
    EXPECT_EQ(got.print, sent.print);
    EXPECT_EQ(got.picture.image.format(), sent.picture.image.format());
    EXPECT_EQ(got.picture.image.colorTable(), sent.picture.image.colorTable());
    EXPECT_TRUE(got.picture.image == sent.picture.image);
}

// A reply of each kind, and its picture drawn where a reader would draw it.
struct Kind {
    const char* name;
    std::function<DecoderReply(ReplyWriter&)> make;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"a picture drawn in the writer's memory, with FITS keys and a maker note",
         [](ReplyWriter& writer) {
             DecoderReply reply;
             reply.picture.status = ImageFileRead::Ok;
             // Rows of 904 bytes for 903 of pixels, and more than a socket's buffer.
             reply.picture.image = writer.picture(QSize(301, 250), QImage::Format_RGB888);
             paint(reply.picture.image);
             reply.picture.fitsKeys = {"2024-05-06T07:08:09.010", 1.5, "Zeta 7"};
             reply.makerNote = QByteArray("note\0with a zero", 16);
             reply.print = {123456, 0xFEDCBA98};
             return reply;
         }},
        {"a picture of the reader's own, its rows laid out wider",
         [](ReplyWriter&) {
             DecoderReply reply;
             reply.picture.status = ImageFileRead::Ok;
             auto* rows = new std::vector<uchar>(24 * 5);
             QImage image(rows->data(), 7, 5, 24, QImage::Format_Grayscale16,
                          [](void* held) { delete static_cast<std::vector<uchar>*>(held); }, rows);
             paint(image);
             reply.picture.image = image;
             return reply;
         }},
        {"an indexed picture and its colours",
         [](ReplyWriter& writer) {
             DecoderReply reply;
             reply.picture.status = ImageFileRead::Ok;
             reply.picture.image = writer.picture(QSize(9, 4), QImage::Format_Indexed8);
             paint(reply.picture.image, 3);
             reply.picture.image.setColorTable({0xff000000, 0xff123456, 0x80ffffff});
             return reply;
         }},
        {"a refusal for size",
         [](ReplyWriter&) {
             DecoderReply reply;
             reply.picture.status = ImageFileRead::TooLarge;
             reply.picture.maxPixels = 123456789;
             return reply;
         }},
        {"a maker note alone",
         [](ReplyWriter&) {
             DecoderReply reply;
             reply.picture.status = ImageFileRead::Ok;
             reply.makerNote = QByteArray(70000, 'n');
             return reply;
         }},
        {"the EXIF step's write refused",
         [](ReplyWriter&) {
             DecoderReply reply;
             reply.stored = ExifStored::NotWritten;
             reply.storeError = ENOSPC;
             return reply;
         }},
        {"the EXIF step's entries unread",
         [](ReplyWriter&) {
             DecoderReply reply;
             reply.stored = ExifStored::Untouched;
             reply.kept = EntriesKept::Unreadable;
             reply.keptError = ENOENT;
             return reply;
         }},
        {"calibration figures",
         [](ReplyWriter&) {
             DecoderReply reply;
             reply.picture.status = ImageFileRead::Ok;
             reply.calibrationNs = 41000000;
             reply.calibrationStartNs = 9000000;
             reply.calibrationWork = 5000000000;
             reply.baselineBytes = 30 << 20;
             reply.costliestNs = 17000000000;
             reply.storeNsPerMiB = 3000000;
             return reply;
         }},
    };
    return all;
}

// Each reply comes back as it was sent through the memory file; through the
// stream, with the same bytes, when the memory file could not grow for its
// rows or for what follows them. The memory file's picture maps its rows,
// and the stream's shows the stream's bytes where they lie.
TEST(DecoderReply, EveryKindComesBackThroughEitherWay)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Sent memory;
        send(memory, kind.make, -1);
        ASSERT_TRUE(memory.written);
        EXPECT_TRUE(memory.stream.isEmpty());
        const QByteArray bytes = contents(memory.memfd);
        DecoderReply read;
        ASSERT_TRUE(readReply(memory.memfd, read));
        expectSame(read, memory.reply);
        if (!read.picture.image.isNull()) {
            EXPECT_TRUE(mappedFrom(read.picture.image.constBits()).startsWith("/memfd:reply-test"));
        }

        ReplyHeader header{};
        std::memcpy(&header, bytes.constData(), sizeof header);
        // No room at all, and room for the rows but not what follows them.
        for (const int64_t limit : {int64_t(0), header.extraAt}) {
            SCOPED_TRACE(limit);
            Sent streamed;
            send(streamed, kind.make, limit);
            ASSERT_TRUE(streamed.written);
            EXPECT_EQ(streamed.stream, bytes);
            EXPECT_NE(contents(streamed.memfd).left(8), bytes.left(8)) << "the memory file holds no reply";
            DecoderReply fromStream;
            ASSERT_TRUE(readReplyBytes(streamed.stream, fromStream));
            expectSame(fromStream, streamed.reply);
            if (!fromStream.picture.image.isNull() && fromStream.picture.image.colorCount() == 0) {
                EXPECT_EQ(fromStream.picture.image.constBits(),
                          reinterpret_cast<const uchar*>(streamed.stream.constData()) + kReplyRowsAt);
            }
        }
    }
}

// A reply laid out by hand: its header, so many rows, its extras, so many
// bytes of the file the extras end with, and the length it is cut to (none
// when negative). Rows and file are zeros; in the memory file, holes.
struct Layout {
    ReplyHeader header{};
    int64_t rows = 0;
    QByteArray extras;
    int64_t fileBytes = 0;
    int64_t cut = -1;

    int64_t whole() const { return kReplyRowsAt + rows + extras.size() + fileBytes; }
    int64_t length() const { return cut >= 0 ? cut : whole(); }
    QByteArray page() const
    {
        QByteArray page(int(kReplyRowsAt), '\0');
        std::memcpy(page.data(), &header, sizeof header);
        return page;
    }
    QByteArray bytes() const
    {
        return (page() + QByteArray(int(rows), '\0') + extras + QByteArray(int(fileBytes), '\0')).left(int(length()));
    }
    bool into(int fd) const
    {
        const QByteArray head = page();
        return ftruncate(fd, whole()) == 0 && pwrite(fd, head.constData(), size_t(head.size()), 0) == head.size()
               && pwrite(fd, extras.constData(), size_t(extras.size()), kReplyRowsAt + rows) == extras.size()
               && ftruncate(fd, length()) == 0;
    }
};

// The replies the table spoils, as the writer lays them out: no FITS keys
// and no maker note, so that the extras' fields lie at fixed places.
enum Base { Picture, Indexed, Refusal, Calibration };
constexpr int kDateLengthAt = 0, kNoteLengthAt = 16, kColourCountAt = 20, kPictureFileLengthAt = 24;

Layout base(Base which)
{
    Sent sent;
    send(sent, [which](ReplyWriter& writer) {
        DecoderReply reply;
        reply.picture.status = which == Refusal ? ImageFileRead::TooLarge : ImageFileRead::Ok;
        reply.picture.maxPixels = which == Refusal ? 1000 : 0;
        if (which == Picture || which == Indexed) {
            const QImage::Format format = which == Picture ? QImage::Format_RGB32 : QImage::Format_Indexed8;
            reply.picture.image = writer.picture(QSize(16, 8), format);
            paint(reply.picture.image, 4);
        }
        if (which == Indexed)
            reply.picture.image.setColorTable({1, 2, 3, 4});
        if (which == Calibration) {
            reply.calibrationNs = 40000000;
            reply.calibrationStartNs = 8000000;
            reply.calibrationWork = 60000000;
            reply.baselineBytes = 20 << 20;
            reply.costliestNs = 12000000000;
            reply.storeNsPerMiB = 2000000;
        }
        return reply;
    }, -1);
    const QByteArray bytes = contents(sent.memfd);
    Layout layout;
    std::memcpy(&layout.header, bytes.constData(), sizeof layout.header);
    layout.rows = layout.header.rowBytes;
    layout.extras = bytes.mid(int(layout.header.extraAt));
    return layout;
}

using Spoil = std::function<void(Layout&)>;

Spoil field(int64_t ReplyHeader::*which, int64_t value)
{
    return [=](Layout& layout) { layout.header.*which = value; };
}

Spoil word(int at, uint32_t value)
{
    return [=](Layout& layout) { layout.extras.replace(at, 4, reinterpret_cast<const char*>(&value), 4); };
}

// A picture of this shape, its rows there and its extras after them.
Spoil shaped(int64_t width, int64_t height, QImage::Format format, int64_t bytesPerLine)
{
    return [=](Layout& layout) {
        ReplyHeader& h = layout.header;
        h.width = width;
        h.height = height;
        h.format = format;
        h.bytesPerLine = bytesPerLine;
        h.rowBytes = layout.rows = bytesPerLine * height;
        h.extraAt = kReplyRowsAt + layout.rows;
    };
}

// The EXIF step's file of so many bytes, all there.
Spoil file(int64_t bytes)
{
    return [=](Layout& layout) {
        const auto length = uint32_t(bytes);
        layout.extras.replace(layout.extras.size() - 4, 4, reinterpret_cast<const char*>(&length), 4);
        layout.fileBytes = bytes;
        layout.header.extraBytes = layout.extras.size() + bytes;
    };
}

// So many colours in the table, all there.
Spoil colours(uint32_t count)
{
    return [=](Layout& layout) {
        uint32_t had = 0;
        std::memcpy(&had, layout.extras.constData() + kColourCountAt, 4);
        const QByteArray table = QByteArray(reinterpret_cast<const char*>(&count), 4) + QByteArray(int(count) * 4, 'c');
        layout.extras.replace(kColourCountAt, 4 + int(had) * 4, table);
        layout.header.extraBytes = layout.extras.size();
    };
}

// How the memory file the program reads is held.
enum class Held { Sealable, Unsealable, MappedForWriting };

// What reading a reply in a child process came to: the child stands for the
// program, its address space a little larger than it is, so that a reply
// that makes it allocate what it claims ends it.
enum Outcome { Refused = 0, Accepted = 1, RefusedUnsaid = 2, Ended = 3 };

Outcome readInChild(const std::function<bool(DecoderReply&)>& read)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(60);
        rlimit space{};
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 size = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    size = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        space.rlim_cur = space.rlim_max = rlim_t(size + (128 << 20));
        if (size <= 0 || setrlimit(RLIMIT_AS, &space) != 0)
            _exit(Ended);
        LogCapture log("kelvrix.picture");
        DecoderReply reply;
        const bool ok = read(reply);
        const int said = log.with(QStringLiteral("the decoder's reply is malformed")).size();
        _exit(ok ? Accepted : said == 1 && log.lines().size() == 1 ? Refused : RefusedUnsaid);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return Ended;
    return Outcome(WEXITSTATUS(status));
}

// Each figure of a reply spoilt on its own, past its bound (and some at it,
// which stay good). Every one is refused both ways with one warning, none
// allocates what it claims, and none is taken to the end of a process.
TEST(DecoderReply, EveryFigurePastItsBoundIsRefused)
{
    const int64_t budget = pictureMemoryBudget();
    const int64_t hourNs = int64_t(3600) * 1000000000;
    struct Row {
        const char* what;
        Base base;
        Spoil spoil;
        Outcome expected = Refused;
        Held held = Held::Sealable;
    };
    const Row rows[] = {
        {"another magic", Picture, [](Layout& l) { l.header.magic[7] ^= 1; }},
        {"cut inside the header", Picture, [](Layout& l) { l.cut = 40; }},
        {"cut inside the rows", Picture, [](Layout& l) { l.cut = kReplyRowsAt + 100; }},
        {"cut inside the extras", Picture, [](Layout& l) { l.cut = l.length() - 1; }},
        {"a byte past the extras", Picture, [](Layout& l) { l.extras.append('\0'); }},
        {"an unknown status", Picture, field(&ReplyHeader::status, ImageFileRead::JbigTiff + 1)},
        {"a negative status", Refusal, field(&ReplyHeader::status, -1)},
        {"an unknown EXIF outcome", Picture, field(&ReplyHeader::stored, int64_t(ExifStored::NotWritten) + 1)},
        {"a write error without a refused write", Picture, field(&ReplyHeader::storeError, ENOSPC)},
        {"a negative EXIF outcome", Picture, field(&ReplyHeader::stored, -1)},
        {"an unknown outcome of the entries", Picture, field(&ReplyHeader::kept, int64_t(EntriesKept::NoRoom) + 1)},
        {"a negative outcome of the entries", Picture, field(&ReplyHeader::kept, -1)},
        {"a read error without unread entries", Picture, field(&ReplyHeader::keptError, ENOENT)},
        {"unread entries without a read error",
         Picture,
         [](Layout& layout) { layout.header.kept = int64_t(EntriesKept::Unreadable); }},
        {"a print of a negative length", Picture, field(&ReplyHeader::printBytes, -1)},
        {"a print's CRC past 32 bits", Picture, field(&ReplyHeader::printCrc, int64_t(1) << 32)},
        {"no width", Picture, field(&ReplyHeader::width, 0)},
        {"a negative width", Picture, field(&ReplyHeader::width, -16)},
        {"no height", Picture, field(&ReplyHeader::height, 0)},
        {"pixels that overflow", Picture,
         [](Layout& l) { l.header.width = l.header.height = int64_t(1) << 32; }},
        {"a pixel past the limit", Picture, shaped(16384, 12208, QImage::Format_Mono, 2048)},
        {"the most pixels", Picture, shaped(20000, 10000, QImage::Format_Mono, 2500), Accepted},
        {"an invalid format", Picture, field(&ReplyHeader::format, QImage::Format_Invalid)},
        {"a format past the last", Picture, field(&ReplyHeader::format, QImage::NImageFormats)},
        {"a negative format", Picture, field(&ReplyHeader::format, -1)},
        {"rows a word longer", Picture, field(&ReplyHeader::bytesPerLine, 16 * 4 + 4)},
        {"rows a word shorter", Picture, field(&ReplyHeader::bytesPerLine, 16 * 4 - 4)},
        {"rows whose product overflows", Picture,
         [](Layout& l) {
             l.header.bytesPerLine = int64_t(1) << 61;
             l.header.rowBytes = 0;
         }},
        {"a row more of rows", Picture, field(&ReplyHeader::rowBytes, 16 * 4 * 9)},
        {"rows past the memory budget", Picture,
         shaped(budget / 8 + 1, 1, QImage::Format_RGBA64, (budget / 8 + 1) * 8)},
        {"a picture with a refusal", Picture,
         [](Layout& l) {
             l.header.status = ImageFileRead::TooLarge;
             l.header.maxPixels = 1000;
         }},
        {"extras at the start", Picture, field(&ReplyHeader::extraAt, 0)},
        {"extras far past the end", Picture, field(&ReplyHeader::extraAt, int64_t(1) << 62)},
        {"extras of 2^32 - 1 bytes", Picture, field(&ReplyHeader::extraBytes, 0xFFFFFFFFLL)},
        {"extras of 2^31 - 1 bytes", Picture, field(&ReplyHeader::extraBytes, 0x7FFFFFFFLL)},
        {"extras of 2 GB", Refusal, field(&ReplyHeader::extraBytes, 2000000000LL)},
        {"extras of the budget", Refusal, field(&ReplyHeader::extraBytes, budget)},
        {"extras of a negative length", Picture, field(&ReplyHeader::extraBytes, -1)},
        {"extras of none", Refusal, field(&ReplyHeader::extraBytes, 0)},
        {"extras a byte longer", Picture, [](Layout& l) { ++l.header.extraBytes; }},
        {"a date longer than the extras", Picture, word(kDateLengthAt, 0x7FFFFFFF)},
        {"a date of 2^32 - 1 bytes", Refusal, word(kDateLengthAt, 0xFFFFFFFF)},
        {"a maker note longer than the extras", Picture, word(kNoteLengthAt, 0xFFFFFFF0)},
        {"2^29 colours", Indexed, word(kColourCountAt, 0x20000000)},
        {"257 colours", Indexed, colours(257)},
        {"256 colours", Indexed, colours(256), Accepted},
        {"colours for pixels of their own colour", Picture, colours(1)},
        {"colours with a refusal", Refusal, colours(1)},
        {"a file longer than the extras", Picture, word(kPictureFileLengthAt, 1)},
        {"a file past the budget", Refusal, file(budget - 27)},
        {"no pixel limit for a refusal", Refusal, field(&ReplyHeader::maxPixels, 0)},
        {"a pixel limit of garbage", Refusal, field(&ReplyHeader::maxPixels, -1108857477)},
        {"a pixel limit past the largest", Refusal, field(&ReplyHeader::maxPixels, kMaxOpenPixels + 1)},
        {"the largest pixel limit", Refusal, field(&ReplyHeader::maxPixels, kMaxOpenPixels), Accepted},
        {"a pixel limit of one", Refusal, field(&ReplyHeader::maxPixels, 1), Accepted},
        {"a pixel limit with a picture", Picture, field(&ReplyHeader::maxPixels, 5)},
        {"a negative calibration time", Calibration, field(&ReplyHeader::calibrationNs, -1)},
        {"a calibration past an hour", Calibration, field(&ReplyHeader::calibrationNs, hourNs + 1)},
        {"a calibration of an hour", Calibration, field(&ReplyHeader::calibrationNs, hourNs), Accepted},
        {"a negative start", Calibration, field(&ReplyHeader::calibrationStartNs, -1)},
        {"a start past an hour", Calibration, field(&ReplyHeader::calibrationStartNs, hourNs + 1)},
        {"a negative work", Calibration, field(&ReplyHeader::calibrationWork, -1)},
        {"a work past any picture's", Calibration, field(&ReplyHeader::calibrationWork, (int64_t(1) << 40) + 1)},
        {"a negative baseline", Calibration, field(&ReplyHeader::baselineBytes, -1)},
        {"a baseline past the budget", Calibration, field(&ReplyHeader::baselineBytes, budget + 1)},
        {"a baseline of the budget", Calibration, field(&ReplyHeader::baselineBytes, budget), Accepted},
        {"a negative costliest picture", Calibration, field(&ReplyHeader::costliestNs, -1)},
        {"a costliest picture past an hour", Calibration, field(&ReplyHeader::costliestNs, hourNs + 1)},
        {"a negative store cost", Calibration, field(&ReplyHeader::storeNsPerMiB, -1)},
        {"a store cost past an hour", Calibration, field(&ReplyHeader::storeNsPerMiB, hourNs + 1)},
        {"a memory file without seals", Picture, [](Layout&) {}, Refused, Held::Unsealable},
        {"a memory file still mapped for writing", Picture, [](Layout&) {}, Refused, Held::MappedForWriting},
    };
    const Layout bases[] = {base(Picture), base(Indexed), base(Refusal), base(Calibration)};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Layout layout = bases[row.base];
        row.spoil(layout);

        const int fd = memoryFile(row.held != Held::Unsealable);
        ASSERT_TRUE(fd >= 0 && layout.into(fd));
        const size_t mapped = size_t(layout.length());
        void* writable = row.held == Held::MappedForWriting
                             ? mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                             : MAP_FAILED;
        EXPECT_EQ(row.held == Held::MappedForWriting, writable != MAP_FAILED);
        EXPECT_EQ(readInChild([fd](DecoderReply& reply) { return readReply(fd, reply); }), row.expected)
            << "through the memory file";
        if (writable != MAP_FAILED)
            munmap(writable, mapped);
        close(fd);
        // A stream past the limit is not read to its end: the memory file alone carries such.
        if (row.held == Held::Sealable && layout.length() <= replyStreamLimit()) {
            const QByteArray stream = layout.bytes();
            EXPECT_EQ(readInChild([&stream](DecoderReply& reply) { return readReplyBytes(stream, reply); }),
                      row.expected)
                << "through the stream";
        }
    }
}

// The fuzzer's seeds stay replies as the layout has them, and the faults it
// found (bad-*) stay refused, both ways.
TEST(DecoderReply, TheSeedsAreRead)
{
    const QDir corpus(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/reply_corpus"));
    const QStringList seeds = corpus.entryList({QStringLiteral("*.bin")}, QDir::Files);
    EXPECT_GE(seeds.size(), 4);
    for (const QString& name : seeds) {
        SCOPED_TRACE(qPrintable(name));
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const bool good = !name.startsWith(QStringLiteral("bad-"));
        DecoderReply reply;
        EXPECT_EQ(readReplyBytes(bytes, reply), good);
        const int fd = memoryFile();
        EXPECT_EQ(write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        EXPECT_EQ(readReply(fd, reply), good);
        close(fd);
    }
}

}  // namespace decoderreplytest

// The decoder maps only a memory file made to take seals, as the program
// makes its replies: one that comes sealed against sealing (as a file with
// a name on a memory file system does) gets a picture of the heap, which
// nothing another program does to the file can cut.
TEST(DecoderReply, OnlyASealableMemoryFileIsMapped)
{
    for (const bool sealable : {true, false}) {
        SCOPED_TRACE(sealable);
        const int fd = decoderreplytest::memoryFile(sealable);
        ASSERT_GE(fd, 0);
        ReplyWriter writer(fd, -1);
        const QImage picture = writer.picture(QSize(64, 64), QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        // The mapping the picture's rows lie in, if any, by its name.
        const auto at = reinterpret_cast<quintptr>(picture.constBits());
        QFile maps(QStringLiteral("/proc/self/maps"));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        bool inFile = false;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QList<QByteArray> range = line.split(' ').value(0).split('-');
            if (range.size() == 2 && range[0].toULongLong(nullptr, 16) <= at && at < range[1].toULongLong(nullptr, 16))
                inFile = line.contains("memfd:reply-test");
        }
        EXPECT_EQ(inFile, sealable);
        close(fd);
    }
}
