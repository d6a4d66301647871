// The FITS writer, checked by reading its files back through the FITS
// library: header keys, planes per channel, literal file names, and that a
// failed write leaves no file while an existing file is never touched.
#include "picture/cfits.h"
#include "testenv.h"
#include "tests/support/fifos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fitsio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

// Gives the bytes in one row of 8-bit samples, rounded up to a multiple of 4. For 3 pixels of 3
// channels: 72 bits plus 31 is 103, divided by 32 is 3, times 4 is 12 bytes, which is 9 samples
// and 3 fill bytes. For 5 grey pixels: 71 / 32 is 2, times 4 is 8.
int paddedRow(int width, int channels)
{
    return ((width * channels * 8 + 31) / 32) * 4;
}

// A picture whose sample c of pixel (x, y) is unique; the fill bytes of each
// row are 0xEE, so that a writer that copies them shows up in the planes.
std::vector<unsigned char> picture(int width, int height, int channels)
{
    const int stride = paddedRow(width, channels);
    std::vector<unsigned char> data(static_cast<size_t>(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                data[y * stride + x * channels + c] = static_cast<unsigned char>((y * width + x) * 7 + c * 50);
    return data;
}

// status keeps the first error from the FITS library. Later library calls that are passed a
// nonzero status do nothing, so one check of status covers the whole read.
struct ReadBack {
    int status = 0;
    int bitpix = 0;
    int naxis = 0;
    long axes[3] = {0, 0, 0};
    std::vector<std::string> keys;
    std::vector<std::vector<unsigned char>> planes;
};

// Opens the file as a plain disk file, so the name is not parsed as a filter or extension. It
// reads up to three axes, then the name of every header key, then each plane as bytes. A two-axis
// image counts as one plane.
ReadBack readBack(const QString& path)
{
    ReadBack r;
    fitsfile* f = nullptr;
    if (fits_open_diskfile(&f, path.toUtf8().constData(), READONLY, &r.status))
        return r;
    fits_get_img_param(f, 3, &r.bitpix, &r.naxis, r.axes, &r.status);
    int count = 0;
    fits_get_hdrspace(f, &count, nullptr, &r.status);
    for (int i = 1; i <= count && !r.status; ++i) {
        char name[FLEN_KEYWORD], value[FLEN_VALUE], comment[FLEN_COMMENT];
        fits_read_keyn(f, i, name, value, comment, &r.status);
        // Blank cards and COMMENT cards are skipped, so that the key list can be compared exactly.
        if (name[0] && std::string(name) != "COMMENT")
            r.keys.push_back(name);
    }
    const long n = r.axes[0] * r.axes[1];
    const int planes = r.naxis == 3 ? static_cast<int>(r.axes[2]) : 1;
    for (int k = 1; k <= planes && !r.status; ++k) {
        std::vector<unsigned char> plane(static_cast<size_t>(n));
        // Pixel coordinates are 1-based, and the third coordinate selects plane k.
        long first[3] = {1, 1, k};
        fits_read_pix(f, TBYTE, first, n, nullptr, plane.data(), nullptr, &r.status);
        r.planes.push_back(plane);
    }
    // The close gets a status of its own, so r.status keeps the first error from reading.
    int closeStatus = 0;
    fits_close_file(f, &closeStatus);
    return r;
}

// Each test writes into a fresh temporary directory under the scratch folder, which is removed
// when the test ends. The write helper passes the path as UTF-8 and uses 8 bits per sample unless
// told otherwise.
class FitsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    static bool write(const QString& file, int width, int height, const void* data, int channels, int bitpix = 8)
    {
        return CFits::io().write(file.toUtf8().constData(), width, height, data, channels, bitpix);
    }
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir dir{testenv::scratchDir() + "/fits-XXXXXX"};
};

TEST_F(FitsTest, PlanesAndHeaderOfRgbPictures)
{
    struct Size {
        int width, height;
    };
    // Odd widths have row fill; 4 has none; 1 x 1 is the smallest picture.
    for (const Size s : {Size{3, 2}, Size{4, 2}, Size{1, 1}, Size{5, 3}}) {
        const QString file = path(QStringLiteral("rgb%1x%2.fits").arg(s.width).arg(s.height));
        const auto data = picture(s.width, s.height, 3);
        ASSERT_TRUE(write(file, s.width, s.height, data.data(), 3)) << s.width << "x" << s.height;

        const ReadBack r = readBack(file);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.bitpix, 8);
        EXPECT_EQ(r.naxis, 3);
        EXPECT_EQ(r.axes[0], s.width);
        EXPECT_EQ(r.axes[1], s.height);
        EXPECT_EQ(r.axes[2], 3);
        EXPECT_EQ(r.keys, (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "NAXIS3", "EXTEND"}));
        ASSERT_EQ(r.planes.size(), 3u);
        const int stride = paddedRow(s.width, 3);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    ASSERT_EQ(r.planes[c][y * s.width + x], data[y * stride + x * 3 + c])
                        << s.width << "x" << s.height << " plane " << c + 1 << " at " << x << "," << y;
    }
}

TEST_F(FitsTest, OneChannelIsATwoAxisImage)
{
    const auto data = picture(5, 2, 1);
    ASSERT_TRUE(write(path("grey.fits"), 5, 2, data.data(), 1));
    const ReadBack r = readBack(path("grey.fits"));
    EXPECT_EQ(r.naxis, 2);
    EXPECT_EQ(r.keys, (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "EXTEND"}));
    ASSERT_EQ(r.planes.size(), 1u);
    EXPECT_EQ(r.planes[0][5], data[8]) << "second row starts after the fill to 8 bytes";
}

TEST_F(FitsTest, FileNamesAreTakenLiterally)
{
    const auto data = picture(2, 2, 3);
    // Parentheses, brackets and a leading "!" have special meanings in the FITS library's extended
    // file-name syntax. A space tests quoting. Each name is written into its own subdirectory, and
    // it must be the only file there, with exactly that name.
    for (const char* name : {"img(1).fits", "a[1].fits", "!bang.fits", "sp ace.fits"}) {
        QTemporaryDir sub(dir.path() + "/names-XXXXXX");
        ASSERT_TRUE(write(sub.filePath(name), 2, 2, data.data(), 3)) << name;
        EXPECT_EQ(QDir(sub.path()).entryList(QDir::Files), QStringList{name});
    }
}

// An existing file makes the write fail, and its bytes stay exactly as they were.
TEST_F(FitsTest, ExistingFileIsLeftUnchanged)
{
    QFile old(path("old.fits"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
    old.close();

    const auto data = picture(2, 2, 3);
    EXPECT_FALSE(write(path("old.fits"), 2, 2, data.data(), 3));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("not a picture"));
}

TEST_F(FitsTest, UnwritablePlacesFailAndLeaveNothing)
{
    // A regular file is used as the parent of x.fits, so that path cannot be created.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkdir(path("readonly"));
    QFile::setPermissions(path("readonly"), QFile::ReadOwner | QFile::ExeOwner);
    // Some users (root) write anyway; the read-only case then proves nothing.
    const bool readOnlyHolds = !QFile(path("readonly/probe")).open(QIODevice::WriteOnly);

    const auto data = picture(2, 2, 3);
    EXPECT_FALSE(write(path("missing/x.fits"), 2, 2, data.data(), 3));
    EXPECT_FALSE(write(path("blocker/x.fits"), 2, 2, data.data(), 3));
    if (readOnlyHolds) {
        EXPECT_FALSE(write(path("readonly/x.fits"), 2, 2, data.data(), 3));
        EXPECT_TRUE(QDir(path("readonly")).isEmpty());
    }
    // A failed write into a missing folder must not create that folder.
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    // Write permission is given back so that the temporary directory can remove its contents.
    QFile::setPermissions(path("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FitsTest, WriteThatFailsHalfwayRemovesItsFile)
{
    // A file-size limit below the picture makes the library's writes fail
    // after the file was made.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A 100 x 100 RGB picture holds 30000 sample bytes, which is well past this 8192-byte limit.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const auto data = picture(100, 100, 3);
    const bool ok = write(path("big.fits"), 100, 100, data.data(), 3);

    // The limit and the signal handler are restored before anything is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFileInfo::exists(path("big.fits")));
}

// Each call has one bad argument: no data, a zero width, a negative height, 2 or 5 channels, or
// bitpix 12. Each call must fail, and none may leave a file behind.
TEST_F(FitsTest, BadArgumentsWriteNothing)
{
    const auto data = picture(2, 2, 3);
    EXPECT_FALSE(write(path("null.fits"), 2, 2, nullptr, 3));
    EXPECT_FALSE(write(path("wide0.fits"), 0, 2, data.data(), 3));
    EXPECT_FALSE(write(path("high0.fits"), 2, -1, data.data(), 3));
    EXPECT_FALSE(write(path("two.fits"), 2, 2, data.data(), 2));
    EXPECT_FALSE(write(path("five.fits"), 1, 1, data.data(), 5));
    EXPECT_FALSE(write(path("bitpix.fits"), 2, 2, data.data(), 3, 12));
    EXPECT_TRUE(filesInDir().isEmpty()) << filesInDir().join(", ").toStdString();
}

TEST_F(FitsTest, ReadIsTheInverseOfWrite)
{
    const auto bytes = picture(3, 2, 3);
    ASSERT_TRUE(write(path("rgb.fits"), 3, 2, bytes.data(), 3));
    int32_t w = 0, h = 0, ch = 0, bp = 0;
    // read fills in the size, channels and bitpix, and returns a buffer that the test frees with
    // std::free.
    auto* back = static_cast<unsigned char*>(CFits::io().read(path("rgb.fits").toUtf8().constData(), w, h, ch, bp));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(ch, 3);
    EXPECT_EQ(bp, 8);
    // The 8-bit rows come back packed at 9 bytes (3 pixels times 3 channels), while the source
    // rows are 12 bytes wide with their fill.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, memcmp(back + y * 9, bytes.data() + y * 12, 9)) << "row " << y;
    std::free(back);

    // Wider samples have no row fill; 16-bit values above the signed range
    // come back unchanged.
    const std::vector<unsigned short> wide = {0, 1, 40000, 65535, 32768, 7};
    // One pixel wide and two high with 3 channels gives the six samples, packed.
    ASSERT_TRUE(write(path("u16.fits"), 1, 2, wide.data(), 3, 16));
    auto* wideBack = static_cast<unsigned short*>(CFits::io().read(path("u16.fits").toUtf8().constData(), w, h, ch, bp));
    ASSERT_NE(wideBack, nullptr);
    EXPECT_EQ(bp, 16);
    EXPECT_EQ(std::vector<unsigned short>(wideBack, wideBack + 6), wide);
    std::free(wideBack);

    const std::vector<float> grey = {0.5f, -2.f, 3.25f, 1e6f};
    ASSERT_TRUE(write(path("f32.fits"), 2, 2, grey.data(), 1, -32));
    auto* greyBack = static_cast<float*>(CFits::io().read(path("f32.fits").toUtf8().constData(), w, h, ch, bp));
    ASSERT_NE(greyBack, nullptr);
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(std::vector<float>(greyBack, greyBack + 4), grey);
    std::free(greyBack);

    EXPECT_EQ(CFits::io().read(path("absent.fits").toUtf8().constData(), w, h, ch, bp), nullptr);
}

// Reading back takes only files: a FIFO would wait for a writer for good.
TEST_F(FitsTest, ReadTakesOnlyFiles)
{
    makeFifo(path("fifo.fits"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.fits")));
    for (const QString& file : {path("fifo.fits"), path("folder.fits")}) {
        // back starts at its own address, a value read never returns, so the check below proves
        // read ran and gave null.
        void* back = &back;
        int32_t w = 0, h = 0, ch = 0, bp = 0;
        EXPECT_TRUE(returns([&] { back = CFits::io().read(file.toUtf8().constData(), w, h, ch, bp); },
                            {path("fifo.fits")}))
            << file.toStdString();
        EXPECT_EQ(back, nullptr) << file.toStdString();
    }
}

// Other programs read our 16-bit files as the unsigned values we wrote:
// BITPIX 16 with the offset BZERO 32768 and scale 1.
TEST_F(FitsTest, SixteenBitSamplesCarryTheUnsignedOffset)
{
    const unsigned short samples[] = {0, 1, 32767, 32768, 40000, 65535};
    ASSERT_TRUE(write(path("u16.fits"), 3, 2, samples, 1, 16));

    fitsfile* f = nullptr;
    int status = 0;
    // No status is checked until after the close. The library skips each call once status holds an
    // error, so a single check covers them all.
    fits_open_diskfile(&f, path("u16.fits").toUtf8().constData(), READONLY, &status);
    int bitpix = 0;
    double zero = 0, scale = 0;
    fits_read_key(f, TINT, "BITPIX", &bitpix, nullptr, &status);
    fits_read_key(f, TDOUBLE, "BZERO", &zero, nullptr, &status);
    fits_read_key(f, TDOUBLE, "BSCALE", &scale, nullptr, &status);
    unsigned short back[6] = {};
    // Reading as TUSHORT applies BZERO and BSCALE, which turns the stored signed values back into
    // the unsigned samples.
    fits_read_img(f, TUSHORT, 1, 6, nullptr, back, nullptr, &status);
    int closeStatus = 0;
    fits_close_file(f, &closeStatus);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(bitpix, 16);
    EXPECT_EQ(zero, 32768.0);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(std::vector<unsigned short>(back, back + 6), std::vector<unsigned short>(samples, samples + 6));
}

// Bitpix values that are not recognised, such as 20 and 0, map to the same code as 8. Type 99 maps
// back to 8. Codes 20 and 21 both give 16, and TINT and TUINT both give 32, so the two mappings
// are not exact inverses.
TEST(FitsTypes, BitpixAndDataTypeCodes)
{
    const std::pair<int, int> toType[] = {{8, 11}, {16, 21}, {32, TINT}, {64, 81}, {-32, 42}, {-64, 82}, {20, 11}, {0, 11}};
    for (const auto& [bitpix, type] : toType)
        EXPECT_EQ(CFits::bitpix2type(bitpix), type) << bitpix;
    const std::pair<int, int> toBitpix[] = {{11, 8}, {20, 16}, {21, 16}, {TINT, 32}, {TUINT, 32}, {42, -32}, {81, 64}, {82, -64}, {99, 8}};
    for (const auto& [type, bitpix] : toBitpix)
        EXPECT_EQ(CFits::type2bitpix(type), bitpix) << type;
}

}  // namespace
