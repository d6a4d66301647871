// The shared helpers against their worked examples.
#include "base/charfold.h"
#include "base/columns.h"
#include "base/csvrow.h"
#include "base/pixelbuffer.h"
#include "base/saveformat.h"
#include "base/shapenames.h"
#include "base/timeconv.h"
#include "base/units.h"
#include "tests/base/idtexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Every shape id whose text the tests below expect; in the fixture's table each one reads as
// "[id]".
const char* const kShapeIds[] = {
    "ids_rect", "ids_ellipse", "ids_polygon", "ids_line", "ids_hline", "ids_vline", "ids_arrow",
    "ids_point", "ids_angle", "ids_angle3p", "ids_angle4p", "ids_parallel", "ids_line4",
    "ids_vertical", "ids_vertical3p", "ids_vertical4p", "ids_circle", "ids_circle2", "ids_circle3",
    "ids_curve", "ids_annulus", "ids_twocircles", "ids_twocircle2p", "ids_arc", "ids_text",
    "ids_scalebar", "ids_calibrate"};

// Each test gets a fresh table, so texts a test overwrites through table() last only until that
// test ends. A MapLoader makes itself the global table when it is constructed, as the MapLoader
// tests check, so the helpers read this table.
class HelpersTest : public ::testing::Test {
protected:
    HelpersTest()
    {
        for (const char* id : kShapeIds)
            texts.add({id});
        // The column-title ids read by getInfoList(true) and itemType, plus the unit abbreviation
        // that getUnitStr looks up.
        texts.add({"ids_abbrum", "ids_layer0", "ids_lock", "ids_type", "ids_name", "ids_label",
                   "ids_sheet2", "ids_sheet7", "ids_sheet8", "ids_sheet3", "ids_perimeter", "ids_sheet4",
                   "ids_sheet5", "ids_sheet9", "ids_width", "ids_linewidth", "ids_linecolor", "ids_linestyle"});
    }
    IdTexts texts;
};

// Null stands for no text: a nullptr row entry expects an empty string, and any other id expects
// its "[id]" form.
QString text(const char* id)
{
    return id ? IdTexts::of(id) : QString();
}

// The expected results of the four shape helpers for one type value; a null field expects an empty
// name or an invalid colour.
struct ShapeRow {
    int type;
    const char* family;
    const char* full;
    const char* abbreviation;
    const char* colour;
};

TEST_F(HelpersTest, ShapeTypeNamesAndColours)
{
    // Types 3 and 4 share the family but not the full name. Type 24 has a full name and a colour
    // but no family. Types 25 and 26 have a family and an abbreviation but no full name or colour,
    // and 27 and -1 have none of the four.
    const ShapeRow rows[] = {
        {0, "ids_rect", "ids_rect", "R", "blue"},
        {3, "ids_line", "ids_hline", "L", "pink"},
        {4, "ids_line", "ids_vline", "L", "deeppink"},
        {9, "ids_angle", "ids_angle4p", "A", "gold"},
        {11, "ids_line4", "ids_line4", "P", "lightblue"},
        {13, "ids_vertical", "ids_vertical4p", "V", "lightblue"},
        {16, "ids_circle", "ids_circle3", "C", "forestgreen"},
        {20, "ids_twocircles", "ids_twocircle2p", "Tc", "mediumblue"},
        {23, "ids_scalebar", "ids_scalebar", "S", "red"},
        {24, nullptr, "ids_calibrate", nullptr, "red"},
        {25, "ids_line", nullptr, "L", nullptr},
        {26, "ids_line", nullptr, "L", nullptr},
        {27, nullptr, nullptr, nullptr, nullptr},
        {-1, nullptr, nullptr, nullptr, nullptr},
    };
    for (const ShapeRow& r : rows) {
        // Casting out-of-range ints such as 27 and -1 reaches the helpers' fallback paths.
        const auto type = static_cast<eShapeType>(r.type);
        EXPECT_EQ(typeToString(type), text(r.family)) << r.type;
        EXPECT_EQ(typeToStringFull(type), text(r.full)) << r.type;
        EXPECT_EQ(typeToShortString(type), QString::fromLatin1(r.abbreviation)) << r.type;
        // QColor() is invalid, which is what a type without a colour must give; names such as
        // "deeppink" are parsed as SVG colour names.
        EXPECT_EQ(getDefColor(type), r.colour ? QColor(QLatin1String(r.colour)) : QColor()) << r.type;
    }
    // Every type from 0 to 24 has a valid colour, including the types no row above lists.
    for (int t = 0; t <= 24; ++t)
        EXPECT_TRUE(getDefColor(static_cast<eShapeType>(t)).isValid()) << t;
}

TEST_F(HelpersTest, Units)
{
    // Units 7 and -1 fall back to "px" like unit 0; only unit 2 is read from the text table.
    const std::pair<int, QString> names[] = {{0, "px"}, {1, "nm"}, {2, IdTexts::of("ids_abbrum")}, {3, "mm"},
                                             {4, "cm"}, {5, "m"}, {6, "inch"}, {7, "px"}, {-1, "px"}};
    for (const auto& n : names)
        EXPECT_EQ(getUnitStr(static_cast<eUnit>(n.first)), n.second) << n.first;

    // Every row fits a resolution in pixels per metre and a ratio in units per pixel. At 4 px per
    // metre one pixel is 0.25 m, and at 100 px per metre it is 1 cm, which is 1/2.54 inch. Pixels
    // and the unknown unit 9 give 1.
    const struct {
        double resolution;
        int unit;
        double ratio;
    } ratios[] = {{1e6, UNIT_UM, 1},     {1000, UNIT_MM, 1},  {100, UNIT_INCH, 1 / 2.54},
                  {1e9, UNIT_NM, 1},     {100, UNIT_CM, 1},   {4, UNIT_M, 0.25},
                  {1e6, UNIT_PIXEL, 1},  {123, 9, 1}};
    // The tolerance absorbs the rounding of 1/2.54.
    for (const auto& r : ratios)
        EXPECT_NEAR(px2UnitRatio(r.resolution, static_cast<eUnit>(r.unit)), r.ratio, 1e-12) << r.unit;
}

TEST_F(HelpersTest, ColumnLists)
{
    // Without translation the keys are fixed English words, so this list holds in every language.
    const QStringList keys = getInfoList(false);
    EXPECT_EQ(keys, (QStringList{"Visible", "Lock", "Type", "Name", "Label", "Text", "Center", "Start", "End",
                                 "Diameter", "Perimeter", "Area", "Length", "Angle", "Distance", "Width",
                                 "LineWidth", "LineColor", "LineStyle"}));
    const QStringList shown = getInfoList(true);
    // Asserted so that the at(10) and last() checks below cannot read past the end.
    ASSERT_EQ(shown.size(), 19);
    EXPECT_EQ(shown.first(), IdTexts::of("ids_layer0"));
    EXPECT_EQ(shown.at(10), IdTexts::of("ids_perimeter"));
    EXPECT_EQ(shown.last(), IdTexts::of("ids_linestyle"));
    // The measure columns are the twelve entries from index 4, Label to Width, and they sit at the
    // same positions in the keys and in the titles.
    EXPECT_EQ(getMeasureList(false), keys.mid(4, 12));
    EXPECT_EQ(getMeasureList(true), shown.mid(4, 12));
    // The export header puts Type and Name before those twelve, 14 columns in all.
    EXPECT_EQ(getExportHeader(false), QStringList({"Type", "Name"}) + keys.mid(4, 12));
    EXPECT_EQ(getExportHeader(true).size(), 14);
}

TEST_F(HelpersTest, ItemTypeOfAColumn)
{
    // ids_unknown matches no column title and falls to ITEM_NUMBER, as the sheet3 and angle titles
    // do.
    const std::pair<const char*, eItemType> rows[] = {
        {"ids_layer0", ITEM_VISIBLE}, {"ids_lock", ITEM_LOCK},         {"ids_label", ITEM_LABEL},
        {"ids_linewidth", ITEM_LINEWIDTH}, {"ids_linecolor", ITEM_LINECOLOR}, {"ids_linestyle", ITEM_LINESTYLE},
        {"ids_text", ITEM_TEXT},      {"ids_type", ITEM_STRING},       {"ids_name", ITEM_STRING},
        {"ids_sheet2", ITEM_POINT},   {"ids_sheet7", ITEM_POINT},      {"ids_sheet8", ITEM_POINT},
        {"ids_sheet3", ITEM_NUMBER},  {"ids_angle", ITEM_NUMBER},      {"ids_unknown", ITEM_NUMBER},
    };
    for (const auto& r : rows)
        EXPECT_EQ(itemType(IdTexts::of(r.first)), r.second) << r.first;
    // Two columns with one text: the one compared first wins.
    texts.table().insert(QStringLiteral("ids_type"), IdTexts::of("ids_text"), false);
    // The result is ITEM_TEXT rather than ITEM_STRING, so itemType tests the text column before
    // the type column. Inserting with false replaces the type title.
    EXPECT_EQ(itemType(IdTexts::of("ids_text")), ITEM_TEXT);
}

TEST_F(HelpersTest, CsvCells)
{
    // A point at the origin counts as no point and gives an empty cell; -0.0 compares equal to 0,
    // so it is empty too.
    EXPECT_EQ(point2String(QPointF(0, 0)), QString());
    EXPECT_EQ(point2String(QPointF(-0.0, 0.0)), QString());
    // Any other point is quoted, because its text holds a comma.
    EXPECT_EQ(point2String(QPointF(0, 5)), QStringLiteral("\"(0.00,5.00)\""));
    // The double nearest 1.005 lies just below it, so two decimals round it down to 1.00.
    EXPECT_EQ(point2String(QPointF(1.005, -2.5)), QStringLiteral("\"(1.00,-2.50)\""));
    // -1 marks a missing number; zero is a real value and prints as 0.00.
    EXPECT_EQ(double2String(-1), QString());
    EXPECT_EQ(double2String(0), QStringLiteral("0.00"));
    EXPECT_EQ(double2String(3.14159), QStringLiteral("3.14"));
    // 1e6 prints in fixed notation, not with an exponent.
    EXPECT_EQ(double2String(1e6), QStringLiteral("1000000.00"));
    EXPECT_TRUE(string2String(QString()).isEmpty());
    // The result is empty but not null.
    EXPECT_FALSE(string2String(QString()).isNull());
}

TEST_F(HelpersTest, CsvRows)
{
    // Every other measure is set to -1, so only the length fills a cell.
    tagShapeItem line;
    line.type = SHAPE_LINE;
    line.name = QStringLiteral("L1");
    line.length = 12.345;
    line.angle = line.diameter = line.perimeter = line.area = line.distance = line.width = -1;
    // The row has 13 cells: type, name, text, center, start, end and the seven measures. 12.345
    // rounds to 12.35 in the tenth cell.
    EXPECT_EQ(formatShapeItem(line), IdTexts::of("ids_line") + QStringLiteral(",L1,,,,,,,,12.35,,,"));

    // The copy keeps the -1 measures of line; clearing length as well leaves every measure cell
    // empty.
    tagShapeItem text = line;
    text.type = SHAPE_TEXT;
    text.name = QStringLiteral("T \"1\"");
    text.text = QStringLiteral("a,b\nc");
    text.start = QPointF(1, 2);
    text.length = -1;
    // The quotes in the name are doubled inside a quoted cell, and the text is quoted because of
    // its comma and line break. The default center gives an empty cell, and start gives a quoted
    // point.
    EXPECT_EQ(formatShapeItem(text),
              IdTexts::of("ids_text") + QStringLiteral(",\"T \"\"1\"\"\",\"a,b\nc\",,\"(1.00,2.00)\",,,,,,,,"));

    // A type name holding a comma is quoted as well.
    texts.table().insert(QStringLiteral("ids_line"), QStringLiteral("Line, straight"), false);
    // Only this fixture's table changes, so later tests still read "[ids_line]".
    EXPECT_TRUE(formatShapeItem(line).startsWith(QStringLiteral("\"Line, straight\",L1,")));
}

TEST(Helpers, SaveSupportFormat)
{
    // Extensions match in lower case only, and only the last one counts, so a.tar.tif passes. A
    // bare extension, a trailing dot, an extension on a folder name and fits are all refused.
    const std::pair<const char*, bool> rows[] = {
        {"a.png", true}, {"a.PNG", false},    {".png", false},     {"a", false},       {"a.tar.tif", true},
        {"a.fits", false}, {"x.jpeg", true},  {"x.jpg", true},     {"x.tiff", true},   {"dir.jpg/x", false},
        {"a.", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(saveSupportFormat(QLatin1String(r.first)), r.second) << r.first;
}

TEST(Helpers, FormatTime)
{
    uint32_t h, m, s, ms, us;
    // The input counts microseconds: 3723004005 is 1 h (3600000000) + 2 min (120000000) + 3 s
    // (3000000) + 4 ms (4000) + 5 us.
    formatTime(3723004005ULL, h, m, s, ms, us);
    EXPECT_EQ((std::vector<uint32_t>{h, m, s, ms, us}), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    formatTime(0, h, m, s, ms, us);
    EXPECT_EQ(h + m + s + ms + us, 0u);
}

TEST(Helpers, ExposureSliderMapping)
{
    // powExpTime turns a slider value into an exposure time in place; -40 comes out as 0, and
    // 100000 saturates at the largest int64.
    const std::pair<int64_t, int64_t> pow[] = {
        {0, 122}, {10, 125061}, {-1, 61}, {-40, 0}, {100000, std::numeric_limits<int64_t>::max()}};
    for (const auto& r : pow) {
        int64_t v = r.first;
        powExpTime(v);
        EXPECT_EQ(v, r.second) << r.first;
    }
    // logExpTime goes back the other way. A time between the times of two sliders gives the lower
    // slider: 125060, one below slider 10's 125061, gives 9. Zero and negative times give 0, and
    // the largest time gives 56.
    const std::pair<int64_t, int64_t> log[] = {{122, 0}, {125060, 9}, {125061, 10}, {125062, 10}, {1000000, 12},
                                               {0, 0}, {-5, 0}, {std::numeric_limits<int64_t>::max(), 56}};
    for (const auto& r : log) {
        int64_t v = r.first;
        logExpTime(v);
        EXPECT_EQ(v, r.second) << r.first;
    }
    // Every slider value's time gives the value back.
    for (int64_t r = -6; r <= 55; ++r) {
        int64_t v = r;
        powExpTime(v);
        logExpTime(v);
        EXPECT_EQ(v, r) << r;
    }
}

TEST(Helpers, FlipsKeepRowFill)
{
    // 3 x 3 pixels: rows of 9 bytes filled to 12; fill bytes marked 0xEE.
    std::vector<unsigned char> img(36);
    // Each data byte is y * 16 + b, so no two data bytes are equal and any moved byte is seen.
    for (int y = 0; y < 3; ++y)
        for (int b = 0; b < 12; ++b)
            img[y * 12 + b] = b < 9 ? static_cast<unsigned char>(y * 16 + b) : 0xEE;

    std::vector<unsigned char> v = img;
    vFlipData(v.data(), 3, 3);
    // The whole 12-byte row moves, padding included: the new first row is the old last one.
    EXPECT_TRUE(std::equal(v.begin(), v.begin() + 12, img.begin() + 24));
    EXPECT_TRUE(std::equal(v.begin() + 12, v.begin() + 24, img.begin() + 12));  // middle row stays

    std::vector<unsigned char> h = img;
    // Each row's pixel order reverses while each pixel keeps the order of its three bytes, as the
    // 3-byte comparisons show.
    hFlipData(h.data(), 3, 3);
    for (int y = 0; y < 3; ++y) {
        const unsigned char* row = h.data() + y * 12;
        const unsigned char* src = img.data() + y * 12;
        EXPECT_TRUE(std::equal(row, row + 3, src + 6)) << y;
        EXPECT_TRUE(std::equal(row + 3, row + 6, src + 3)) << y;  // middle pixel stays
        EXPECT_TRUE(std::equal(row + 6, row + 9, src)) << y;
        // The padding after the 9 data bytes is left untouched.
        EXPECT_TRUE(std::all_of(row + 9, row + 12, [](unsigned char c) { return c == 0xEE; })) << y;
    }

    unsigned char bgr[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The first and third bytes of each whole 3-byte pixel swap places; bytes 7 and 8 form no
    // whole pixel and stay.
    bgr2rgb(bgr, 8);
    EXPECT_EQ(std::vector<unsigned char>(bgr, bgr + 8), (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 7, 8}));
}

TEST(Helpers, SingleByteCharSet)
{
    // The first and last fullwidth ASCII forms map to their ASCII characters, and the ideographic
    // space maps to a space. CJK letters, accented letters, plain ASCII and the code points just
    // outside the fullwidth range stay as they are.
    const std::pair<const char*, const char*> rows[] = {
        {"１２．５", "12.5"}, {"\u3000", " "}, {"！～", "!~"}, {"中文é", "中文é"}, {"\uFF5F\uFF00", "\uFF5F\uFF00"},
        {"1.5", "1.5"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(singleByteCharSet(QString::fromUtf8(r.first)), QString::fromUtf8(r.second)) << r.first;
}

TEST(ShapeItem, EqualityIgnoresIndexAndTinyDifferences)
{
    tagShapeItem a;
    a.name = QStringLiteral("R1");
    a.center = QPointF(1, 2);
    a.length = 10;
    tagShapeItem b = a;
    // The index differs and the length is off by 5e-7, yet the two items still compare equal.
    b.index = 5;
    b.length = 10 + 5e-7;
    EXPECT_EQ(a, b);
    // A center only 1e-9 apart already breaks equality, so points are compared more strictly than
    // lengths.
    b.center = QPointF(1, 2 + 1e-9);
    EXPECT_NE(a, b);
    b = a;
    // A difference in the label alone makes the items unequal.
    b.label.shown = 0x8;
    EXPECT_NE(a, b);
    b = a;
    // A NaN area makes the items unequal.
    b.area = std::nan("");
    EXPECT_NE(a, b);
}

}  // namespace
