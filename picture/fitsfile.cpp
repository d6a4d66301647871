#include "fitsfile.h"

#include "picture/picturelog.h"
#include "picture/gzipreader.h"

#include <QByteArray>
#include <QHash>

#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

constexpr int64_t kFitsBlock = 2880;
constexpr int kCardLength = 80;
// The FITS library crashes in its open on headers of more than 103 axes; the
// reader takes far fewer, so this only has to keep the library safe.
constexpr int64_t kMaxAxes = 99;

// One card's value: a quoted text, or the bare text before any comment.
struct CardValue {
    bool quoted = false;
    QByteArray text;
};

CardValue cardValue(const char* card)
{
    CardValue value;
    int i = 10;
    while (i < kCardLength && card[i] == ' ')
        ++i;
    if (i < kCardLength && card[i] == '\'') {
        value.quoted = true;
        for (++i; i < kCardLength; ++i) {
            if (card[i] == '\'') {
                if (i + 1 < kCardLength && card[i + 1] == '\'') {
                    value.text += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            value.text += card[i];
        }
        // Trailing spaces inside the quotes are not significant.
        while (value.text.endsWith(' '))
            value.text.chop(1);
        return value;
    }
    int end = i;
    while (end < kCardLength && card[end] != '/')
        ++end;
    value.text = QByteArray(card + i, end - i).trimmed();
    return value;
}

// The keys of one header, first occurrence kept, with the order of its first
// cards (where the mandatory keys must stand).
struct Header {
    QHash<QByteArray, CardValue> keys;
    std::vector<QByteArray> leading;  // the keywords of the first cards
    int64_t end = 0;                  // the offset after its last block

    const CardValue* find(const char* key) const
    {
        const auto it = keys.constFind(QByteArray(key));
        return it == keys.constEnd() ? nullptr : &it.value();
    }
    bool integer(const char* key, int64_t& out) const
    {
        const CardValue* v = find(key);
        if (!v || v->quoted)
            return false;
        bool ok = false;
        out = v->text.toLongLong(&ok);
        return ok;
    }
    // Present and a finite number; FITS also writes exponents with D.
    bool number(const char* key, double& out) const
    {
        const CardValue* v = find(key);
        if (!v || v->quoted)
            return false;
        QByteArray text = v->text;
        text.replace('D', 'E').replace('d', 'e');
        bool ok = false;
        out = text.toDouble(&ok);
        return ok && std::isfinite(out);
    }
    bool text(const char* key, std::string& out) const
    {
        const CardValue* v = find(key);
        if (!v || !v->quoted)
            return false;
        out = v->text.toStdString();
        return true;
    }
    // The keyword of card i is key.
    bool at(size_t i, const QByteArray& key) const { return i < leading.size() && leading[i] == key; }
};

bool multiplyChecked(int64_t a, int64_t b, int64_t& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

// bytes filled to whole blocks; false when that is beyond 64 bits.
bool blocksFor(int64_t bytes, int64_t& out)
{
    return multiplyChecked(bytes / kFitsBlock + (bytes % kFitsBlock != 0), kFitsBlock, out);
}

// An empty primary header, put before an image extension held in memory:
// the library opens nothing else.
std::vector<char> emptyPrimaryBlock()
{
    std::vector<char> block(kFitsBlock, ' ');
    const char* const cards[] = {"SIMPLE  =                    T", "BITPIX  =                    8",
                                 "NAXIS   =                    0", "EXTEND  =                    T", "END"};
    char* card = block.data();
    for (const char* text : cards) {
        std::copy(text, text + std::strlen(text), card);
        card += kCardLength;
    }
    return block;
}

const char kSimpleCard[] = "SIMPLE  =";

// The name the library is given for a file in memory. It parses a name as
// its extended syntax: a file's own, such as "m31.fits[1]", could move it to
// another HDU or fail the open.
const char kLibraryName[] = "memory";

// The bytes the library has open, with their sizes. Opening a file, the
// library's memory driver sets the file's size to the end of its last HDU,
// as the library reckons it, through the realloc function it is given; given
// none, it takes any size, and reads on past the bytes. keepBytes keeps the
// bytes where they are and the size within them, and fails a call for more.
struct LibraryBytes {
    const void* bytes;
    size_t size;
    bool* refused;  // set when the library asked for more
};

std::mutex& libraryBytesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<LibraryBytes>& libraryBytes()
{
    static std::vector<LibraryBytes> open;
    return open;
}

void* keepBytes(void* bytes, size_t size)
{
    std::lock_guard<std::mutex> lock(libraryBytesMutex());
    for (const LibraryBytes& open : libraryBytes())
        if (open.bytes == bytes && size <= open.size)
            return bytes;
    for (const LibraryBytes& open : libraryBytes())
        if (open.bytes == bytes)
            *open.refused = true;
    return nullptr;
}

void lendBytes(const void* bytes, size_t size, bool* refused)
{
    std::lock_guard<std::mutex> lock(libraryBytesMutex());
    libraryBytes().push_back({bytes, size, refused});
}

void takeBackBytes(const void* bytes, size_t size)
{
    std::lock_guard<std::mutex> lock(libraryBytesMutex());
    std::vector<LibraryBytes>& open = libraryBytes();
    const auto it = std::find_if(open.begin(), open.end(), [&](const LibraryBytes& lent) {
        return lent.bytes == bytes && lent.size == size;
    });
    if (it != open.end())
        open.erase(it);
}

// The keys the reader or the library uses; the others are skipped unread,
// and left out of what the library is given of a compressed file.
bool readKey(const QByteArray& key)
{
    static const QByteArray keys[] = {"SIMPLE", "XTENSION", "BITPIX", "PCOUNT",  "GCOUNT",   "GROUPS",
                                      "EXTEND", "BSCALE",   "BZERO",  "BLANK",   "DATAMIN",  "DATAMAX",
                                      "DATE-OBS", "EXPTIME", "INSTRUME"};
    if (key.startsWith("NAXIS"))
        return std::all_of(key.begin() + 5, key.end(), [](char c) { return c >= '0' && c <= '9'; });
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

void warnUnread(const QString& name, int status)
{
    qCWarning(lcPicture, "cannot read %s: %s", qUtf8Printable(name), qUtf8Printable(fitsStatusText(status)));
}

}  // namespace

QString fitsStatusText(int status)
{
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return QString::fromLatin1(text);
}

struct FitsFile::Impl {
    explicit Impl(int64_t byteLimit) : limit(byteLimit) {}
    ~Impl() { closeLibrary(); }

    int64_t limit;
    QString name;              // for the log
    const char* bytes = nullptr;  // the file's, the caller's
    int64_t size = 0;
    bool gzip = false;
    GzipReader stream;         // a compressed file, inflated front to back
    std::vector<char> block;   // the block just inflated
    // A compressed file's header being read; from the scan on, the image's
    // header (behind an empty primary when the image is an extension), and
    // once opened its data: all the library sees of the file. Of a filled
    // plain file, the same from open() on.
    std::vector<char> held;
    FitsImage image;
    int libraryHdu = 0;        // the image's place in what the library opens
    // A plain file whose last block a writer cut short: the library reads
    // whole blocks, and would take the rest of the last one for there, so it
    // is given a copy of the image's HDU filled out with zeros, as a
    // compressed file's is.
    bool filled = false;
    int64_t imageStart = 0;    // of a plain file's image HDU
    int64_t imageEnd = 0;      // after its data, fill left out
    bool scanned = false;
    fitsfile* file = nullptr;
    // What the library reads, and where its memory driver keeps the
    // address and size while the file is open: the caller's bytes, or held.
    void* memory = nullptr;
    size_t memorySize = 0;
    const void* lent = nullptr;  // memory, as it was given to the library
    size_t lentSize = 0;
    bool beyondBytes = false;  // the library took an HDU to run past them

    bool begin(const char* fileBytes, int64_t fileSize, const QString& fileName)
    {
        if (!fileBytes || fileSize <= 0)
            return false;
        name = fileName;
        bytes = fileBytes;
        size = fileSize;
        gzip = GzipReader::magic(bytes, size);
        return !gzip || stream.open(bytes, size);
    }

    // The n bytes at offset, or null when the file ends before them. A
    // compressed file is read forwards only: the bytes before offset are
    // inflated and thrown away.
    const char* at(int64_t offset, int64_t n)
    {
        if (gzip) {
            block.resize(static_cast<size_t>(n));
            const int64_t gap = offset - stream.position();
            if (gap < 0 || stream.skip(gap) != gap)
                return nullptr;
            return stream.read(block.data(), n) == n ? block.data() : nullptr;
        }
        if (offset < 0 || n > size || offset > size - n)
            return nullptr;
        return bytes + offset;
    }

    // The header at offset, its cards up to END: Unreadable when the file
    // ends first or a card is not text, TooLarge when it goes on beyond the
    // byte limit. Of a compressed file's header, the cards the header keeps
    // (the first of each key read) and END are kept in held, in whole
    // blocks: all the library needs, however long the header runs.
    Status readHeader(int64_t offset, Header& header)
    {
        if (gzip)
            std::vector<char>().swap(held);
        for (int64_t block = 0;; ++block) {
            if ((block + 1) * kFitsBlock > limit)
                return TooLarge;
            const char* cards = at(offset + block * kFitsBlock, kFitsBlock);
            if (!cards)
                return Unreadable;
            for (int64_t c = 0; c < kFitsBlock; c += kCardLength) {
                const char* card = cards + c;
                for (int i = 0; i < 8; ++i)
                    if (card[i] < 0x20 || card[i] > 0x7e)
                        return Unreadable;
                int length = 8;
                while (length > 0 && card[length - 1] == ' ')
                    --length;
                // A view of the card: copies are made only of what is kept.
                const QByteArray key = QByteArray::fromRawData(card, length);
                if (key == "END") {
                    header.end = offset + (block + 1) * kFitsBlock;
                    if (gzip) {
                        held.insert(held.end(), card, card + kCardLength);
                        held.resize((held.size() + kFitsBlock - 1) / kFitsBlock * kFitsBlock, ' ');
                    }
                    return Ok;
                }
                if (header.leading.size() < kMaxAxes + 6)
                    header.leading.emplace_back(card, length);
                if (card[8] == '=' && card[9] == ' ' && readKey(key) && !header.keys.contains(key)) {
                    header.keys.insert(QByteArray(card, length), cardValue(card));
                    if (gzip)
                        held.insert(held.end(), card, card + kCardLength);
                }
            }
        }
    }

    Status scan()
    {
        Header primary;
        int64_t offset = 0;
        for (int hdu = 1;; ++hdu) {
            Header header;
            const Status read = readHeader(offset, header);
            if (read != Ok)
                return read;
            const bool isPrimary = hdu == 1;
            std::string extension;
            if (isPrimary) {
                const CardValue* simple = header.find("SIMPLE");
                if (!header.at(0, "SIMPLE") || !simple || simple->quoted || simple->text != "T")
                    return Unreadable;
            } else if (!header.at(0, "XTENSION") || !header.text("XTENSION", extension)) {
                return Unreadable;
            }
            int64_t bitpix = 0, naxis = 0;
            if (!header.at(1, "BITPIX") || !header.integer("BITPIX", bitpix) || !header.at(2, "NAXIS")
                || !header.integer("NAXIS", naxis))
                return Unreadable;
            if (bitpix != 8 && bitpix != 16 && bitpix != 32 && bitpix != 64 && bitpix != -32 && bitpix != -64)
                return Unreadable;
            if (naxis < 0 || naxis > kMaxAxes)
                return Unreadable;
            std::vector<int64_t> axes(static_cast<size_t>(naxis));
            for (int64_t k = 0; k < naxis; ++k) {
                const QByteArray key = "NAXIS" + QByteArray::number(static_cast<qlonglong>(k + 1));
                if (!header.at(static_cast<size_t>(3 + k), key) || !header.integer(key.constData(), axes[k])
                    || axes[k] < 0)
                    return Unreadable;
            }
            int64_t pcount = 0, gcount = 1;
            if (!isPrimary && (!header.integer("PCOUNT", pcount) || !header.integer("GCOUNT", gcount)))
                return Unreadable;
            if (pcount < 0 || gcount < 0)
                return Unreadable;
            const CardValue* groups = header.find("GROUPS");
            const bool randomGroups = isPrimary && naxis > 0 && axes[0] == 0 && groups && groups->text == "T";
            int64_t elements = naxis > 0 ? 1 : 0;
            for (int64_t k = randomGroups ? 1 : 0; k < naxis; ++k)
                if (!multiplyChecked(elements, axes[k], elements))
                    return TooLarge;
            int64_t dataBytes = 0;
            if (__builtin_add_overflow(elements, pcount, &dataBytes)
                || !multiplyChecked(dataBytes, gcount, dataBytes)
                || !multiplyChecked(dataBytes, std::abs(bitpix) / 8, dataBytes))
                return TooLarge;
            if (isPrimary)
                primary = header;

            const bool isImage = isPrimary ? !randomGroups : extension == "IMAGE";
            if (isImage && elements > 0)
                return take(hdu, offset, header, primary, static_cast<int>(bitpix), axes, dataBytes);
            int64_t dataBlocks = 0, next = 0;
            if (!blocksFor(dataBytes, dataBlocks) || __builtin_add_overflow(header.end, dataBlocks, &next))
                return Unreadable;
            // The next header must be there before anything is inflated for it.
            if (!gzip && next > size - kFitsBlock)
                return Unreadable;
            if (gzip && next > limit - kFitsBlock)
                return TooLarge;
            offset = next;
        }
    }

    Status take(int hdu, int64_t offset, const Header& header, const Header& primary, int bitpix,
                const std::vector<int64_t>& axes, int64_t dataBytes)
    {
        // Two or three axes; any further ones of length 1.
        if (axes.size() < 2)
            return Unreadable;
        for (size_t k = 3; k < axes.size(); ++k)
            if (axes[k] != 1)
                return Unreadable;
        // A plain file holds its data; a compressed one is checked as it inflates.
        if (!gzip && (dataBytes > size || header.end > size - dataBytes))
            return Unreadable;
        FitsImage& im = image;
        im.hdu = hdu;
        im.bitpix = bitpix;
        im.width = axes[0];
        im.height = axes[1];
        im.planes = axes.size() > 2 ? axes[2] : 1;
        // Scaling keys are numbers or absent: a scale that cannot be applied
        // would show other values than the file holds.
        for (const char* key : {"BSCALE", "BZERO"})
            if (header.find(key) && !header.number(key, key[1] == 'S' ? im.scale : im.zero))
                return Unreadable;
        im.hasRange = header.number("DATAMIN", im.dataMin) && header.number("DATAMAX", im.dataMax)
                      && im.dataMin < im.dataMax;
        // What the image's header does not tell, the primary may.
        for (const Header* h : {&header, &primary}) {
            if (im.keys.dateObs.empty())
                h->text("DATE-OBS", im.keys.dateObs);
            double exposure = -1;
            if (im.keys.exposureSeconds < 0 && h->number("EXPTIME", exposure) && exposure >= 0)
                im.keys.exposureSeconds = exposure;
            if (im.keys.instrument.empty())
                h->text("INSTRUME", im.keys.instrument);
        }
        libraryHdu = hdu;
        if (!gzip) {
            int64_t dataBlocks = 0, dataEnd = 0;
            filled = !blocksFor(dataBytes, dataBlocks) || __builtin_add_overflow(header.end, dataBlocks, &dataEnd)
                     || dataEnd > size;
            imageStart = offset;
            imageEnd = header.end + dataBytes;
        }
        if ((gzip || filled) && hdu > 1) {
            if (gzip) {
                std::vector<char> primaryBlock = emptyPrimaryBlock();
                held.insert(held.begin(), primaryBlock.begin(), primaryBlock.end());
            }
            libraryHdu = 2;
        }
        scanned = true;
        return Ok;
    }

    void closeLibrary()
    {
        if (file) {
            int status = 0;
            fits_close_file(file, &status);
            file = nullptr;
        }
        if (lent) {
            takeBackBytes(lent, lentSize);
            lent = nullptr;
        }
    }
};

FitsFile::FitsFile(int64_t byteLimit) : d(std::make_unique<Impl>(byteLimit)) {}

FitsFile::~FitsFile() = default;

bool FitsFile::hasFitsContent(const char* bytes, int64_t size)
{
    FitsFile probe(kFitsBlock);
    if (!probe.d->begin(bytes, size, QString()))
        return false;
    const char* start = probe.d->at(0, sizeof kSimpleCard - 1);
    return start && std::equal(start, start + sizeof kSimpleCard - 1, kSimpleCard);
}

FitsFile::Status FitsFile::scan(const char* bytes, int64_t size, const QString& name)
{
    if (d->scanned || d->bytes || !d->begin(bytes, size, name))
        return Unreadable;
    return d->scan();
}

const FitsImage& FitsFile::image() const
{
    return d->image;
}

bool FitsFile::compressed() const
{
    return d->gzip;
}

int64_t FitsFile::memoryHeld() const
{
    if (d->scanned && d->filled) {
        int64_t held = 0;
        const int64_t primary = d->libraryHdu > 1 ? kFitsBlock : 0;
        return blocksFor(primary + d->imageEnd - d->imageStart, held) ? held : std::numeric_limits<int64_t>::max();
    }
    if (!d->gzip || !d->scanned)
        return 0;
    int64_t dataBlocks = 0, held = 0;
    if (!blocksFor(d->image.samples() * d->image.bytesPerSample(), dataBlocks)
        || __builtin_add_overflow(dataBlocks, static_cast<int64_t>(d->held.size()), &held))
        return std::numeric_limits<int64_t>::max();
    return held;
}

bool FitsFile::open()
{
    if (!d->scanned || d->file)
        return false;
    const QString& name = d->name;
    int status = 0;
    if (d->gzip) {
        // The data after the header, in full blocks as the library reads
        // them: the fill of a last block a writer left out is zeros.
        const int64_t dataBytes = d->image.samples() * d->image.bytesPerSample();
        const size_t headerBytes = d->held.size();
        const int64_t heldBytes = memoryHeld();
        if (heldBytes > d->limit) {
            qCWarning(lcPicture, "cannot read %s: the compressed image is larger than the memory budget",
                      qUtf8Printable(name));
            return false;
        }
        d->held.reserve(static_cast<size_t>(heldBytes));
        d->held.resize(static_cast<size_t>(heldBytes), '\0');
        if (d->stream.read(d->held.data() + headerBytes, dataBytes) != dataBytes) {
            qCWarning(lcPicture, "cannot read %s: the compressed file ends before its data", qUtf8Printable(name));
            return false;
        }
        // The rest is inflated only to check every member against its trailer.
        if (!d->stream.finish(d->limit - d->stream.position())) {
            qCWarning(lcPicture, "cannot read %s: %s", qUtf8Printable(name),
                      d->stream.damaged() ? "the compressed data is damaged"
                                          : "the compressed file inflates to more than the memory budget");
            return false;
        }
        d->memory = d->held.data();
        d->memorySize = d->held.size();
    } else if (d->filled) {
        const int64_t heldBytes = memoryHeld();
        if (heldBytes > d->limit) {
            qCWarning(lcPicture, "cannot read %s: its image filled out to whole blocks is larger than the memory budget",
                      qUtf8Printable(name));
            return false;
        }
        d->held.reserve(static_cast<size_t>(heldBytes));
        if (d->libraryHdu > 1) {
            const std::vector<char> primaryBlock = emptyPrimaryBlock();
            d->held.insert(d->held.end(), primaryBlock.begin(), primaryBlock.end());
        }
        d->held.insert(d->held.end(), d->bytes + d->imageStart, d->bytes + d->imageEnd);
        d->held.resize(static_cast<size_t>(heldBytes), '\0');
        d->memory = d->held.data();
        d->memorySize = d->held.size();
    } else {
        // In place: opened read-only, the library's memory driver copies,
        // writes and frees none of the caller's bytes.
        d->memory = const_cast<char*>(d->bytes);
        d->memorySize = static_cast<size_t>(d->size);
    }
    d->lent = d->memory;
    d->lentSize = d->memorySize;
    lendBytes(d->lent, d->lentSize, &d->beyondBytes);
    fits_open_memfile(&d->file, kLibraryName, READONLY, &d->memory, &d->memorySize, 0, keepBytes, &status);
    int type = 0;
    if (!status)
        fits_movabs_hdu(d->file, d->libraryHdu, &type, &status);
    if (!status && type != IMAGE_HDU)
        status = NOT_IMAGE;
    if (status) {
        if (d->beyondBytes) {
            fits_clear_errmsg();
            qCWarning(lcPicture, "cannot read %s: an HDU runs past the end of the file", qUtf8Printable(name));
        } else {
            warnUnread(name, status);
        }
        d->closeLibrary();
        return false;
    }
    return true;
}

bool FitsFile::read(int type, int64_t first, int64_t count, void* out, bool scaled, const void* nullValue)
{
    if (!d->file || first < 0 || count <= 0 || count > d->image.samples() - first)
        return false;
    // BSCALE 0 makes every defined sample's value BZERO: a flat picture. The
    // library refuses to apply such a scale, so the samples are read unscaled,
    // only to tell the undefined ones.
    const bool flat = scaled && d->image.scale == 0.0;
    if (flat && type != TDOUBLE)
        return false;
    int status = 0;
    const double scale = scaled && !flat ? d->image.scale : 1.0;
    const double zero = scaled && !flat ? d->image.zero : 0.0;
    fits_set_bscale(d->file, scale, zero, &status);
    int anyNull = 0;
    fits_read_img(d->file, type, first + 1, count, const_cast<void*>(nullValue), out, &anyNull, &status);
    if (status) {
        warnUnread(d->name, status);
        return false;
    }
    if (flat) {
        auto* values = static_cast<double*>(out);
        const double undefined = nullValue ? *static_cast<const double*>(nullValue) : 0.0;
        for (int64_t k = 0; k < count; ++k) {
            const bool isUndefined
                = nullValue && (values[k] == undefined || (std::isnan(values[k]) && std::isnan(undefined)));
            if (!isUndefined)
                values[k] = d->image.zero;
        }
    }
    return true;
}
