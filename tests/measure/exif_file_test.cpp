// Measurements stored in image files and read back: every stored type
// through PNG, JPEG and TIFF, the cases where nothing may be written, and
// blocks too large for a format.
#include "measure/lxarea.h"
#include "measure/imagewriter.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmarks.h"
#include "measure/lxshapefactory.h"
#include "shapefixture.h"
#include "testenv.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using Shapes = std::vector<std::unique_ptr<LxShape>>;

LxExiv2Manager& exiv2()
{
    // Every test here saves and loads through this one shared manager.
    return *LxExiv2Manager::sharedInstance();
}

QList<LxShape*> listOf(const Shapes& shapes)
{
    // The list only borrows the pointers; the vector keeps ownership.
    QList<LxShape*> list;
    for (const auto& s : shapes)
        list.append(s.get());
    return list;
}

Shapes own(const QList<LxShape*>& list)
{
    // Takes ownership of each shape that load returns, so every one is deleted when the test ends.
    Shapes shapes;
    for (LxShape* s : list)
        shapes.emplace_back(s);
    return shapes;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array. The before-and-after comparisons rest on
    // this.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string exivPath(const QString& path)
{
    // Converts through the local file-name encoding, so names such as "maß runde" reach Exiv2 as
    // the file system stores them.
    return QFile::encodeName(path).toStdString();
}

// The file's EXIF as Exiv2 reads it.
Exiv2::ExifData exifOf(const QString& path)
{
    // Reopens the file so the result reflects what is on disk.
    auto image = Exiv2::ImageFactory::open(exivPath(path));
    image->readMetadata();
    return image->exifData();
}

QByteArray makerNoteOf(const QString& path)
{
    const Exiv2::ExifData exif = exifOf(path);
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
    // An absent tag gives an empty array, so here a file without a note and one with an empty note
    // look alike.
    if (it == exif.end())
        return QByteArray();
    QByteArray note(int(it->size()), '\0');
    it->copy(reinterpret_cast<Exiv2::byte*>(note.data()), Exiv2::littleEndian);
    return note;
}

// One shape of the round trip: its type and integer points, placed in order.
struct SourceShape {
    eShapeType type;
    QList<QPointF> pts;
    QString text;
};

QList<SourceShape> sourceShapes()
{
    // Whole-pixel points throughout, so the block's truncation leaves every point as it was.
    return {
        {SHAPE_RECT, {{10, 20}, {110, 80}}, {}},
        {SHAPE_ELLIPSE, {{200, 50}, {300, 120}}, {}},
        {SHAPE_POLYGON, {{10, 300}, {60, 320}, {40, 380}, {5, 350}}, {}},
        {SHAPE_HLINE, {{400, 40}, {520, 40}}, {}},
        {SHAPE_VLINE, {{600, 30}, {600, 150}}, {}},
        {SHAPE_LINE, {{30, 500}, {180, 620}}, {}},
        {SHAPE_ARROW, {{700, 100}, {820, 180}}, {}},
        {SHAPE_POINT, {{250, 250}}, {}},
        {SHAPE_ANGLE, {{300, 300}, {380, 300}, {340, 240}}, {}},
        {SHAPE_ANGLE4PT, {{100, 600}, {200, 650}, {120, 700}, {220, 610}}, {}},
        // Lines held parallel and perpendicular, so that placing keeps every point.
        {SHAPE_PARALLEL, {{400, 300}, {500, 300}, {400, 360}, {500, 360}}, {}},
        {SHAPE_TWOPARALLELS,
         {{600, 300}, {700, 300}, {600, 320}, {700, 320}, {600, 400}, {700, 400}, {600, 420}, {700, 420}}, {}},
        {SHAPE_VERTICAL, {{700, 500}, {800, 500}, {750, 560}}, {}},
        {SHAPE_VERTICAL4PT, {{50, 700}, {150, 700}, {100, 710}, {100, 780}}, {}},
        {SHAPE_CIRCLE, {{500, 500}, {540, 500}}, {}},
        {SHAPE_CIRCLE2PT, {{300, 700}, {360, 700}}, {}},
        {SHAPE_CIRCLE3PT, {{860, 600}, {900, 640}, {860, 680}}, {}},
        {SHAPE_CURVE, {{10, 10}, {12, 14}, {15, 19}, {21, 22}}, {}},
        {SHAPE_ANNULUS, {{450, 650}, {480, 650}, {500, 650}}, {}},
        {SHAPE_TWOCIRCLES, {{600, 600}, {630, 600}, {700, 600}, {720, 600}}, {}},
        {SHAPE_TWOCIRCLES3PT, {{100, 100}, {140, 140}, {100, 180}, {300, 100}, {340, 140}, {300, 180}}, {}},
        {SHAPE_ARC, {{800, 300}, {850, 250}, {900, 300}}, {}},
        {SHAPE_TEXT, {{20, 400}, {220, 460}}, QString::fromUtf8("Größe in µm\nzweite Zeile: 測定")},
        {SHAPE_TEXT, {{20, 470}, {220, 520}}, QString::fromUtf8("plain, then \xF0\x9D\x9C\x87 outside the BMP")},
        {SHAPE_SCALEBAR, {{500, 400}}, {}},
    };
}

// With kResolution 2000, the 250-pixel bar is stored as 250 / 2000 = 0.125 in the block's real
// field.
const double kBarPixels = 250;
const double kResolution = 2000;

// A shape per row whose class exists, each with a pen width, an opaque
// colour and a label offset of its own, and with name, flags, pen style and
// shown labels away from their defaults.
Shapes buildSources(QStringList& missing)
{
    Shapes shapes;
    int i = 0;
    for (const SourceShape& row : sourceShapes()) {
        // i counts rows from 1, skipped ones included, so each shape's values stay tied to its
        // row.
        ++i;
        std::unique_ptr<LxShape> shape(LxShapeFactory::createShape(row.type));
        if (!shape) {
            missing << QString::number(row.type);
            continue;
        }
        if (auto* bar = dynamic_cast<LxScaleBar*>(shape.get()))
            bar->setLength(kBarPixels);
        for (int p = 0; p < row.pts.size(); ++p)
            shape->setPt(p, row.pts.at(p));
        shape->setText(row.text);
        // Pen widths cycle from 1 to 4: row 3 gets 4 and row 4 gets 1.
        shape->m_penWidth = 1 + i % 4;
        // The hue i × 14 stays below 360 for all 25 rows (25 × 14 = 350). rgb() drops alpha, so
        // the colour is opaque, which is all the block keeps.
        shape->m_color = QColor(QColor::fromHsv(i * 14, 200, 220).rgb());
        shape->m_labelOffset = QPointF(i, -2 * i);
        // Name, flags, pen style and shown labels are not stored. They are set away from their
        // defaults so the round trip can show they come back as a fresh shape has them.
        shape->m_name = QStringLiteral("S%1").arg(i);
        shape->m_visible = false;
        shape->m_locked = true;
        shape->m_focused = false;
        shape->m_penStyle = 3;
        shape->m_label.shown = ~shape->m_label.shown;
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

class ExifFileTest : public ShapeTest {
protected:
    // A freshly written picture, as a save leaves it before the block is added.
    QString writeImage(const QString& name, const char* format = nullptr)
    {
        // A 320 × 240 pattern saved at quality 100. A null format lets Qt choose the format from
        // the file suffix.
        QImage image(320, 240, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        const QString path = QDir(testenv::scratchDir()).filePath(name);
        EXPECT_TRUE(image.save(path, format, 100));
        return path;
    }
};

class ExifFormatTest : public ExifFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExifFormatTest, EveryStoredTypeComesBack)
{
    QStringList missing;
    const Shapes sources = buildSources(missing);
    if (!missing.isEmpty())
        std::cout << "[   NOTE   ] types without a class yet: " << missing.join(' ').toStdString() << std::endl;
    // The non-ASCII name also takes the path conversion to Exiv2 through each format.
    const QString path = writeImage(QStringLiteral("maß runde.%1").arg(GetParam()));

    ASSERT_TRUE(exiv2().save(path, kResolution, listOf(sources)));
    // The picture must still decode at full size after the metadata rewrite.
    EXPECT_EQ(QImage(path).size(), QSize(320, 240));
    uchar* data = nullptr;
    qint64 size = 0;
    ASSERT_TRUE(exiv2().getMeasureData(&data, &size, listOf(sources), kResolution));
    // The stored maker note must equal, byte for byte, the block getMeasureData builds from the
    // same shapes and resolution.
    EXPECT_EQ(makerNoteOf(path), QByteArray(reinterpret_cast<const char*>(data), int(size)));
    std::free(data);

    double resolution = 0;
    const Shapes loaded = own(exiv2().load(path, resolution));
    EXPECT_EQ(resolution, kResolution);
    // One shape comes back per source, in the order they were saved.
    ASSERT_EQ(loaded.size(), sources.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        const LxShape& want = *sources[i];
        const LxShape& got = *loaded[i];
        SCOPED_TRACE(testing::Message() << "type " << want.m_type);
        ASSERT_EQ(got.m_type, want.m_type);
        EXPECT_EQ(got.m_pts, want.m_pts);
        EXPECT_EQ(got.m_penWidth, want.m_penWidth);
        EXPECT_EQ(got.m_color, want.m_color);
        // A text record keeps the text's first point where others keep the label offset.
        EXPECT_EQ(got.m_labelOffset, want.m_type == SHAPE_TEXT ? want.getPt(0) : want.m_labelOffset);
        EXPECT_EQ(got.getText(), want.getText());
        EXPECT_EQ(got.getLength(), want.getLength());

        // A fresh shape supplies the defaults that the unstored fields must return to.
        const std::unique_ptr<LxShape> fresh(LxShapeFactory::createShape(want.m_type));
        EXPECT_TRUE(got.m_name.isNull());
        EXPECT_TRUE(got.m_visible);
        EXPECT_FALSE(got.m_locked);
        EXPECT_EQ(got.m_penStyle, fresh->m_penStyle);
        EXPECT_EQ(got.m_label.shown, fresh->m_label.shown);
    }
}

// Each parameterised test runs once per format: PNG, JPEG and TIFF.
INSTANTIATE_TEST_SUITE_P(Formats, ExifFormatTest, ::testing::Values("png", "jpg", "tif"));

TEST_F(ExifFileTest, NothingToStoreLeavesTheFileAlone)
{
    const QString path = writeImage("nothing.png");
    const QByteArray before = fileBytes(path);
    // With no shapes, a resolution of 0 or below is nothing to store: save reports success without
    // rewriting a byte.
    EXPECT_TRUE(exiv2().save(path, 0, {}));
    EXPECT_TRUE(exiv2().save(path, -5, {}));
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(ExifFileTest, ResolutionAloneIsAnEmptyBlock)
{
    const QString path = writeImage("resolution.jpg");
    ASSERT_TRUE(exiv2().save(path, 2000, {}));
    // 208 bytes, the empty block of the block tests: header and resolution only.
    EXPECT_EQ(makerNoteOf(path).size(), 208);
    double resolution = 0;
    EXPECT_TRUE(exiv2().load(path, resolution).isEmpty());
    EXPECT_EQ(resolution, 2000);
}

// The written EXIF holds the block (besides the tags that describe the
// file's own structure), nothing of the former EXIF.
TEST_F(ExifFileTest, FormerExifIsReplaced)
{
    LxPoint point;
    point.setPt(0, {5, 5});
    // JPEG and TIFF each receive a maker and a user comment first. After save, the maker note is
    // present and both earlier tags are gone.
    for (const char* format : {"jpg", "tif"}) {
        SCOPED_TRACE(format);
        const QString path = writeImage(QStringLiteral("former.%1").arg(format));
        {
            auto image = Exiv2::ImageFactory::open(exivPath(path));
            image->readMetadata();
            Exiv2::ExifData exif = image->exifData();
            exif["Exif.Image.Make"] = "Someone";
            exif["Exif.Photo.UserComment"] = "charset=Ascii old";
            image->setExifData(exif);
            image->writeMetadata();
        }
        ASSERT_TRUE(exiv2().save(path, 0, {&point}));
        const Exiv2::ExifData exif = exifOf(path);
        EXPECT_NE(exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote")), exif.end());
        EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Make")), exif.end());
        EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment")), exif.end());
    }
}

// Files a save must refuse: the file stays exactly as it was.
TEST_F(ExifFileTest, FilesThatCannotCarryTheBlockStayAsTheyWere)
{
    LxPoint point;
    point.setPt(0, {5, 5});
    const QString bmp = writeImage("plain.bmp");
    const QString text = QDir(testenv::scratchDir()).filePath("notes.png");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture in here");
    f.close();

    // A BMP and a text file named .png are refused and stay byte for byte as they were. A missing
    // path is refused and no file is created.
    for (const QString& path : {bmp, text}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = fileBytes(path);
        EXPECT_FALSE(exiv2().save(path, 1000, {&point}));
        EXPECT_EQ(fileBytes(path), before);
    }
    EXPECT_FALSE(exiv2().save(QDir(testenv::scratchDir()).filePath("missing.png"), 1000, {&point}));
    EXPECT_FALSE(QFile::exists(QDir(testenv::scratchDir()).filePath("missing.png")));
}

// A rewrite the disk cannot take whole (here one that meets a file-size
// limit) fails and says so, and the picture stays as it was, byte for byte:
// a small one, written in one flush when the new file is put in place, and
// one larger than the writer's buffer.
TEST_F(ExifFileTest, ARewriteTheDiskCannotTakeLeavesThePictureAsItWas)
{
    LxPoint point;
    point.setPt(0, {5, 5});
    QImage small(8, 8, QImage::Format_RGB888);
    small.fill(Qt::darkCyan);
    const QString paths[] = {QDir(testenv::scratchDir()).filePath("small.png"), writeImage("large.tif")};
    ASSERT_TRUE(small.save(paths[0]));
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = fileBytes(path);
        LogCapture log("kelvrix.measure");
        {
            // The limit equals the current size, so a rewrite needing more bytes fails with EFBIG.
            // The limit is held only inside this block, so the file can be read back afterwards.
            testenv::FileSizeLimit limit(rlim_t(before.size()));
            ASSERT_TRUE(limit.isSet());
            EXPECT_FALSE(exiv2().save(path, 1000, {&point}));
        }
        EXPECT_EQ(fileBytes(path), before);
        // Exactly one log line names the path and the error text of EFBIG.
        EXPECT_EQ(log.with(QStringLiteral("cannot write %1: %2").arg(path, strerror(EFBIG))).size(), 1)
            << qPrintable(log.lines().join('\n'));
        const QFileInfo file(path);
        // Hidden files included, only the picture itself matches its name, so no temporary file is
        // left beside it.
        EXPECT_EQ(file.dir().entryList({file.fileName() + '*'}, QDir::Files | QDir::Hidden),
                  QStringList{file.fileName()});
    }
}

TEST_F(ExifFileTest, FilesWithoutABlockGiveNothing)
{
    const QString bare = writeImage("bare.jpg");
    const QString foreign = writeImage("foreign.jpg");
    {
        auto image = Exiv2::ImageFactory::open(exivPath(foreign));
        Exiv2::ExifData exif;
        Exiv2::DataValue value(Exiv2::undefined);
        // A 300-byte maker note without the block's signature, which load must ignore.
        const QByteArray note(300, 'x');
        value.read(reinterpret_cast<const Exiv2::byte*>(note.constData()), note.size(), Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &value);
        image->setExifData(exif);
        image->writeMetadata();
    }
    const QString garbage = QDir(testenv::scratchDir()).filePath("garbage.tif");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A TIFF byte-order mark and magic number followed by 64 0xff bytes, which is not a readable
    // TIFF.
    f.write(QByteArray("II*\0", 4) + QByteArray(64, '\xff'));
    f.close();

    for (const QString& path : {bare, foreign, garbage, QDir(testenv::scratchDir()).filePath("missing.png")}) {
        SCOPED_TRACE(path.toStdString());
        // 42 must survive: none of these files may set the resolution.
        double resolution = 42;
        EXPECT_TRUE(exiv2().load(path, resolution).isEmpty());
        EXPECT_EQ(resolution, 42);
    }
}

// JPEG and PNG hold about 64 KiB of EXIF. A save answers true exactly when
// the curve comes back whole; otherwise the file stays as written.
TEST_F(ExifFileTest, LargeBlocksAreStoredWholeOrNotAtAll)
{
    const struct {
        const char* format;
        int points;
        bool compressible;
    } rows[] = {
        {"jpg", 7000, false}, {"jpg", 8100, true}, {"png", 7000, false}, {"png", 7900, true},
        {"png", 8030, true},  {"png", 9000, true},  {"tif", 30000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.format << " " << row.points);
        const QString path = writeImage(QStringLiteral("large.%1").arg(row.format));
        const QByteArray before = fileBytes(path);
        LxCurve curve;
        for (int i = 0; i < row.points; ++i)
            curve.setPt(i, row.compressible ? QPointF(0, 0) : QPointF(i % 317, i % 241));

        const bool saved = exiv2().save(path, 1000, {&curve});
        double resolution = 0;
        const Shapes loaded = own(exiv2().load(path, resolution));
        // A save that reports success must give the curve back whole. One that fails must leave
        // the file and its loaded shapes as they were before.
        if (saved) {
            ASSERT_EQ(loaded.size(), 1u);
            EXPECT_EQ(loaded.front()->m_pts, curve.m_pts);
        } else {
            EXPECT_EQ(fileBytes(path), before);
            EXPECT_TRUE(loaded.empty());
        }
        EXPECT_EQ(QImage(path).size(), QSize(320, 240));
    }
}

TEST_F(ExifFileTest, JpegBlockOver64KiBIsRefused)
{
    const QString path = writeImage("over.jpg");
    const QByteArray before = fileBytes(path);
    LxCurve curve;
    // 9000 points give 409 + 72,000 = 72,409 bytes, over the 65,536 asserted below.
    for (int i = 0; i < 9000; ++i)
        curve.setPt(i, QPointF(i % 300, i % 200));
    uchar* data = nullptr;
    qint64 size = 0;
    ASSERT_TRUE(exiv2().getMeasureData(&data, &size, {&curve}, 1000));
    std::free(data);
    ASSERT_GT(size, 65536);

    EXPECT_FALSE(exiv2().save(path, 1000, {&curve}));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QImage(path).size(), QSize(320, 240));
}

// ---- A photo's own entries on re-save ----

// A camera's photo: camera, exposure and GPS tags, a maker note of its own,
// IPTC and XMP entries.
const std::pair<const char*, const char*> kCameraExif[] = {
    {"Exif.Image.Make", "Brenvik Optics"},
    {"Exif.Image.Model", "KX-9 \xC2\xB5" "scope"},
    {"Exif.Image.Artist", "Lab 4"},
    {"Exif.Photo.DateTimeOriginal", "2026:03:01 10:20:30"},
    {"Exif.Photo.ExposureTime", "1/250"},
    {"Exif.Photo.FNumber", "28/10"},
    {"Exif.Photo.ISOSpeedRatings", "400"},
    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
    {"Exif.GPSInfo.GPSLatitude", "59/1 54/1 3012/100"},
    {"Exif.GPSInfo.GPSLongitudeRef", "E"},
    {"Exif.GPSInfo.GPSLongitude", "10/1 45/1 1234/100"},
    {"Exif.GPSInfo.GPSAltitude", "125/1"},
};
// IPTC and XMP entries that a re-save must keep alongside the EXIF ones.
const std::pair<const char*, const char*> kCameraIptc[] = {
    {"Iptc.Application2.Caption", "Diatom, 40X"},
    {"Iptc.Application2.Keywords", "microscopy"},
};
const std::pair<const char*, const char*> kCameraXmp[] = {
    {"Xmp.dc.creator", "A. Lindqvist"},
    {"Xmp.xmp.Rating", "4"},
};

void addCameraEntries(const QString& path)
{
    auto image = Exiv2::ImageFactory::open(exivPath(path));
    image->readMetadata();
    // A fresh EXIF set replaces whatever the file held. Each value takes its key's default type,
    // so strings such as "1/250" are read as rationals.
    Exiv2::ExifData exif;
    for (const auto& e : kCameraExif) {
        const Exiv2::ExifKey key(e.first);
        auto value = Exiv2::Value::create(key.defaultTypeId());
        value->read(e.second);
        exif.add(key, value.get());
    }
    // The camera's own 120-byte maker note. A save with shapes replaces it, and a burned save
    // leaves none.
    Exiv2::DataValue note(Exiv2::undefined);
    const QByteArray camerasNote(120, 'c');
    note.read(reinterpret_cast<const Exiv2::byte*>(camerasNote.constData()), camerasNote.size(), Exiv2::littleEndian);
    exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &note);
    Exiv2::IptcData iptc;
    for (const auto& e : kCameraIptc)
        iptc[e.first] = e.second;
    Exiv2::XmpData xmp;
    for (const auto& e : kCameraXmp)
        xmp[e.first] = e.second;
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setXmpData(xmp);
    image->writeMetadata();
}

// Every camera entry, with its value, as the file at path holds it.
void expectCameraEntries(const QString& path)
{
    auto image = Exiv2::ImageFactory::open(exivPath(path));
    image->readMetadata();
    const auto expectIn = [](const auto& data, const auto& key, const char* value) {
        const auto it = data.findKey(key);
        // A missing key is reported with ADD_FAILURE, so one run lists every lost entry instead of
        // stopping at the first.
        if (it == data.end())
            ADD_FAILURE() << key.key() << " is missing";
        else
            EXPECT_EQ(it->toString(), value) << key.key();
    };
    for (const auto& e : kCameraExif)
        expectIn(image->exifData(), Exiv2::ExifKey(e.first), e.second);
    for (const auto& e : kCameraIptc)
        expectIn(image->iptcData(), Exiv2::IptcKey(e.first), e.second);
    for (const auto& e : kCameraXmp)
        expectIn(image->xmpData(), Exiv2::XmpKey(e.first), e.second);
}

// A re-saved photo keeps every entry it had; only the maker note becomes
// the measurement block, or goes when the shapes are burned in.
TEST_F(ExifFileTest, ResavedPhotosKeepTheirEntries)
{
    const QString photo = writeImage("camera.jpg");
    // The photo is written once as JPEG and serves as the metadata source for every format.
    addCameraEntries(photo);
    LxPoint point;
    point.setPt(0, {7, 9});
    for (const char* format : {"jpg", "png", "tif"}) {
        for (const bool withBlock : {true, false}) {
            SCOPED_TRACE(testing::Message() << format << (withBlock ? " with the block" : " burned"));
            // The pixels written anew, as a save writes them before the EXIF step.
            const QString path = QDir(testenv::scratchDir()).filePath(QStringLiteral("resaved.%1").arg(format));
            // QImage::save writes only pixels, so the camera entries can reach the new file only
            // through the photo passed to save.
            ASSERT_TRUE(QImage(photo).save(path, nullptr, 100));
            // Burned means resolution 0 and no shapes, which still copies the photo's entries.
            ASSERT_TRUE(exiv2().save(path, withBlock ? kResolution : 0,
                                     withBlock ? QList<LxShape*>{&point} : QList<LxShape*>(), photo));
            expectCameraEntries(path);
            EXPECT_EQ(QImage(path).size(), QSize(320, 240));
            double resolution = 0;
            const Shapes loaded = own(exiv2().load(path, resolution));
            EXPECT_EQ(loaded.size(), withBlock ? 1u : 0u);
            EXPECT_EQ(resolution, withBlock ? kResolution : 0);
            if (!withBlock) {
                // The camera's 120-byte note must not come back where a block would be.
                EXPECT_TRUE(makerNoteOf(path).isEmpty());
            }
        }
    }
}

// Saving a photo over itself through the image writer, twice: the entries
// stay, and the block is the latest one.
TEST_F(ExifFileTest, SavingOverThePhotoKeepsItsEntries)
{
    const QString photo = writeImage("over itself.jpg");
    addCameraEntries(photo);
    // Two passes with different resolutions: after each, the file must hold the latest value, not
    // the earlier one.
    for (const double resolution : {1500.0, 2500.0}) {
        ImageMarkup markup;
        markup.storeShapes = true;
        markup.resolution = resolution;
        markup.metadataFrom = photo;
        // The leading :: reaches the free writeImage, which the fixture's member of the same name
        // would otherwise hide.
        const ImageWriteResult result = ::writeImage(QImage(photo), photo, markup);
        ASSERT_TRUE(result.written && result.shapesStored);
        expectCameraEntries(photo);
        double loaded = 0;
        // No shapes are handed to the writer, so only the resolution comes back, with an empty
        // shape list.
        EXPECT_TRUE(exiv2().load(photo, loaded).isEmpty());
        EXPECT_EQ(loaded, resolution);
    }
}

}  // namespace
