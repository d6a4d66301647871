// Arbitrary bytes as the decoder's reply, as a decoder a file took over could
// write them: the program reads a reply or refuses it without faults and
// without allocating what the bytes claim, and the memory file and the stream
// come to the same.
#include "picture/decoderreply.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The same rows, byte for byte: QImage's own comparison looks colours up by
// the pixels, and the bytes may index past their table.
bool sameRows(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.format() == b.format() && a.colorTable() == b.colorTable()
           && a.sizeInBytes() == b.sizeInBytes()
           && (a.isNull() || std::memcmp(a.constBits(), b.constBits(), static_cast<size_t>(a.sizeInBytes())) == 0);
}

bool same(const DecoderReply& a, const DecoderReply& b)
{
    const FitsKeys &x = a.picture.fitsKeys, &y = b.picture.fitsKeys;
    return a.picture.status == b.picture.status && a.picture.maxPixels == b.picture.maxPixels
           && x.dateObs == y.dateObs && x.instrument == y.instrument
           && std::memcmp(&x.exposureSeconds, &y.exposureSeconds, sizeof x.exposureSeconds) == 0
           && a.makerNote == b.makerNote && a.calibrationNs == b.calibrationNs
           && a.calibrationStartNs == b.calibrationStartNs && a.calibrationWork == b.calibrationWork
           && a.baselineBytes == b.baselineBytes && a.stored == b.stored && a.storeError == b.storeError
           && sameRows(a.picture.image, b.picture.image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    const int fd = memfd_create("fuzzed-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    DecoderReply fromFile, fromStream;
    const bool file = readReply(fd, fromFile);
    close(fd);
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const bool streamed = readReplyBytes(stream, fromStream);
    if (file != streamed || (file && !same(fromFile, fromStream)))
        std::abort();
    return 0;
}
