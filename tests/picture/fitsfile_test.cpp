// FITS read from the bytes of a file in memory: the FITS library reads the
// caller's bytes where they lie and never writes, frees or reads past them,
// and a file cut anywhere opens only when its picture is whole.
#include "picture/fitsfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <fitsio.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace fitsfile_test {

// Bytes on read-only pages that end where an unmapped page begins: a write
// into them, a free or realloc of them, or a read past their end stops the
// test binary.
class GuardedBytes {
public:
    explicit GuardedBytes(const QByteArray& bytes) : m_size(bytes.size())
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t held = (static_cast<size_t>(m_size) + page - 1) / page * page;
        m_length = held + page;
        m_base = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_base == MAP_FAILED) {
            ADD_FAILURE() << "no pages for the bytes";
            m_base = nullptr;
            return;
        }
        m_data = static_cast<char*>(m_base) + held - m_size;
        std::memcpy(m_data, bytes.constData(), static_cast<size_t>(m_size));
        EXPECT_EQ(mprotect(m_base, held, PROT_READ), 0);
        EXPECT_EQ(mprotect(static_cast<char*>(m_base) + held, page, PROT_NONE), 0);
    }
    ~GuardedBytes()
    {
        if (m_base)
            munmap(m_base, m_length);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const char* data() const { return m_data; }
    int64_t size() const { return m_size; }

private:
    int64_t m_size;
    void* m_base = nullptr;
    size_t m_length = 0;
    char* m_data = nullptr;
};

QByteArray card(const char* key, const QByteArray& value)
{
    return QByteArray(key).leftJustified(8) + "= " + value.rightJustified(20);
}

// A header of cards (END added) in whole blocks, then data, filled to whole
// blocks or not.
QByteArray hdu(const QList<QByteArray>& cards, const QByteArray& data = {}, bool filled = true)
{
    QByteArray bytes;
    for (const QByteArray& c : cards + QList<QByteArray>{"END"})
        bytes += c.leftJustified(80);
    bytes = bytes.leftJustified((bytes.size() + 2879) / 2880 * 2880, ' ');
    const int dataBlocks = (data.size() + 2879) / 2880 * 2880;
    return bytes + (filled ? data.leftJustified(dataBlocks, '\0') : data);
}

const QByteArray kSamples("\x00\x32\x64\x96\xc8\xfa", 6);  // 3 x 2: 0, 50 ... 250

QByteArray primaryImage(bool filled = true)
{
    return hdu({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "2"), card("NAXIS1", "3"),
                card("NAXIS2", "2")},
               kSamples, filled);
}

QByteArray emptyPrimary()
{
    return hdu({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"), card("EXTEND", "T")});
}

QByteArray extension(const char* type, const QByteArray& axis1, const QByteArray& axis2, const QByteArray& data,
                     bool filled = true, const QByteArray& pcount = "0")
{
    QList<QByteArray> cards{card("XTENSION", "'" + QByteArray(type).leftJustified(8) + "'"), card("BITPIX", "8"),
                            card("NAXIS", "2"),  card("NAXIS1", axis1), card("NAXIS2", axis2),
                            card("PCOUNT", pcount), card("GCOUNT", "1")};
    if (QByteArray(type) == "BINTABLE")
        cards << card("TFIELDS", "1") << card("TFORM1", "'" + axis1 + "A'");
    return hdu(cards, data, filled);
}

QByteArray gzipped(const QByteArray& bytes)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<int>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

std::vector<double> expectedSamples()
{
    return {0, 50, 100, 150, 200, 250};
}

// The samples of the file's picture, or nothing when it does not open.
std::optional<std::vector<double>> samples(FitsFile& fits, const GuardedBytes& bytes, const QString& name)
{
    if (fits.scan(bytes.data(), bytes.size(), name) != FitsFile::Ok || !fits.open())
        return std::nullopt;
    std::vector<double> values(static_cast<size_t>(fits.image().samples()));
    if (!fits.read(TDOUBLE, 0, fits.image().samples(), values.data(), false))
        return std::nullopt;
    return values;
}

// The library reads a plain file where it lies, whatever comes before the
// picture or after the last HDU, and a name it would parse is only logged. A
// file a writer cut short in its last block, and a compressed one, are held.
TEST(FitsFileInMemory, TheLibraryOnlyReadsTheCallersBytes)
{
    const QByteArray table = extension("BINTABLE", "4", "1000", QByteArray(4000, 'x'));
    const QByteArray imageExtension = extension("IMAGE", "3", "2", kSamples);
    struct Row {
        const char* what;
        QByteArray bytes;
        bool held;
    };
    const Row rows[] = {
        {"picture.fits[1]", primaryImage(), false},
        {"behind a table", emptyPrimary() + table + imageExtension, false},
        {"before a table", primaryImage() + table, false},
        {"bytes after the last HDU", primaryImage() + "trailing", false},
        {"its last block cut short", primaryImage(false), true},
        {"an extension's last block cut short", emptyPrimary() + table + extension("IMAGE", "3", "2", kSamples, false),
         true},
        {"compressed", gzipped(emptyPrimary() + imageExtension), true},
    };
    for (const Row& row : rows) {
        const GuardedBytes bytes(row.bytes);
        EXPECT_TRUE(FitsFile::hasFitsContent(bytes.data(), bytes.size())) << row.what;
        FitsFile fits(1 << 20);
        EXPECT_EQ(samples(fits, bytes, QString::fromLatin1(row.what)), expectedSamples()) << row.what;
        EXPECT_EQ(fits.memoryHeld() > 0, row.held) << row.what;
    }
}

// However a file is cut: plain, it opens once its picture's data is all
// there, the fill of its last block made up; compressed, never, as its
// trailer is gone.
TEST(FitsFileInMemory, ACutFileOpensOnlyWithItsPictureWhole)
{
    const QByteArray plain = primaryImage() + extension("BINTABLE", "4", "10", QByteArray(40, 'x'));
    const int pictureEnd = 2880 + kSamples.size();
    // Every cut from the end of the picture's header to the end of its
    // block; a sample of the others.
    for (int cut = 0; cut < plain.size(); cut += cut >= 2870 && cut <= 5770 ? 1 : 53) {
        const GuardedBytes bytes(plain.left(cut));
        FitsFile fits(1 << 20);
        const auto read = samples(fits, bytes, QStringLiteral("cut.fits"));
        if (cut < pictureEnd)
            EXPECT_FALSE(read) << cut;
        else
            EXPECT_EQ(read, expectedSamples()) << cut;
    }

    const QByteArray compressed = gzipped(plain);
    for (int cut = 0; cut <= compressed.size(); ++cut) {
        const GuardedBytes bytes(compressed.left(cut));
        FitsFile fits(1 << 20);
        EXPECT_EQ(samples(fits, bytes, QStringLiteral("cut.fits.gz")).has_value(), cut == compressed.size()) << cut;
    }
}

// A compressed image's PCOUNT, which images do not have, the reader leaves
// out of what it holds, and the library counts in the HDU: refused, where the
// library would read on past what is held.
TEST(FitsFileInMemory, AnImageTheLibraryReckonsLongerThanHeldIsRefused)
{
    const GuardedBytes bytes(gzipped(emptyPrimary() + extension("IMAGE", "3", "2", kSamples, true, "99999999")));
    FitsFile fits(1 << 20);
    ASSERT_EQ(fits.scan(bytes.data(), bytes.size(), QStringLiteral("pcount.fits.gz")), FitsFile::Ok);
    EXPECT_FALSE(fits.open());
}

}  // namespace fitsfile_test
