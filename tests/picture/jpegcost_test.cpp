// The work count of a JPEG against what its decoding costs: for each kind
// of scan, the input that costs the decoder the most for its bytes is
// refused once it costs more than the largest picture, and counted within
// the limit while it costs less. Counts only: the times are
// bench_jpeg_cost's.
#include "picture/picturereader.h"
#include "picture/jpegscans.h"
#include "tests/support/costlyjpegs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A frame small enough to decode quickly; the limit is a picture's of its size.
constexpr int kSide = 256;

}  // namespace

// Each row: whether the count lets the input through over a frame (with
// the limit of that frame, the largest there is) with its scans repeated
// three hundred times, and over a quarter of it with its scans once. Three
// hundred passes over every block cost many times the largest picture
// (bench_jpeg_cost: a pass takes 20 to 100 ns a block, the largest picture
// 700 to 1100 ns); a sequential picture has one scan, which the decoder
// takes about as long as the largest picture with a restart after every
// block, twice to six times as long with the dearest coefficients (three
// to eight times in CMYK). Over a quarter of the frame those whose scans
// once cost more than the largest picture are refused: CMYK, and the
// dearest AC coefficients of an arithmetic-coded or a progressive scan.
TEST(JpegCostTest, TheDearestInputOfEachKindOfScanIsRefusedOrCountedWithinTheLimit)
{
    struct Row {
        const char* name;
        bool manyOpen;
        bool quarterOpens;
    };
    const Row rows[] = {
        {"Huffman sequential", false, true},
        {"Huffman sequential, restart each block", true, true},
        {"Huffman sequential CMYK", false, false},
        {"Huffman DC first", false, true},
        {"Huffman DC refinement", false, true},
        {"Huffman AC first, 1 coefficient", false, true},
        {"Huffman AC first, 63 coefficients", false, false},
        {"Huffman AC first, 63, restart each block", false, true},
        {"Huffman AC first, 63, no end marker", false, false},
        {"Huffman AC refinement, 1 coefficient", false, true},
        {"Huffman AC refinement, 63 coefficients", false, false},
        {"arithmetic sequential", false, true},
        {"arithmetic sequential, restart each block", true, true},
        {"arithmetic sequential CMYK", false, false},
        {"arithmetic DC first", false, true},
        {"arithmetic DC refinement", false, true},
        {"arithmetic AC first, 1 coefficient", false, true},
        {"arithmetic AC first, 63 coefficients", false, false},
        {"arithmetic AC first, 63, restart each block", false, true},
        {"arithmetic AC first, 63, no end marker", false, false},
        {"arithmetic AC first, 63 at -32768", false, false},
        {"arithmetic AC refinement, 1 coefficient", false, true},
        {"arithmetic AC refinement, 63 coefficients", false, false},
    };
    const int64_t limit = jpegWorkLimit(int64_t(kSide) * kSide);
    const std::vector<costly::Recipe> recipes = costly::recipes();
    ASSERT_EQ(recipes.size(), std::size(rows));
    for (size_t i = 0; i < recipes.size(); ++i) {
        const costly::Recipe& recipe = recipes[i];
        ASSERT_EQ(recipe.name, rows[i].name);
        const int first = std::max<int>(1, static_cast<int>(costly::script(recipe).size()));
        const bool sequential = recipe.scan == costly::Scan::Sequential;
        const struct {
            const char* what;
            costly::Bytes jpeg;
            bool open;
        } cases[] = {
            {"many", costly::costly(recipe, kSide, sequential ? 1 : first + 300), rows[i].manyOpen},
            {"quarter", costly::costly(recipe, kSide / 2, first), rows[i].quarterOpens},
        };
        for (const auto& c : cases) {
            const costly::Count count = costly::counted(c.jpeg, limit);
            EXPECT_EQ(count.refused, !c.open) << recipe.name << ", " << c.what << ": counted " << count.work;
            if (c.open) {
                EXPECT_LE(count.work, limit) << recipe.name << ", " << c.what;
                EXPECT_EQ(count.end, JpegDecodeEnd::Decoded) << recipe.name << ", " << c.what;
            }
        }
    }
}

// The largest legitimate picture is within the limit at the largest size:
// a grey baseline photo of about 38 bytes a block.
TEST(JpegCostTest, TheLargestPictureIsWithinTheLimit)
{
    const int64_t limit = jpegWorkLimit(kMaxOpenPixels);
    const int side = static_cast<int>(std::sqrt(static_cast<double>(kMaxOpenPixels)));
    costly::Bytes photo = costly::resized(costly::written(costly::Recipe(), 64), side);
    // In place of its data, a photo's bytes (no 0xFF among them).
    const size_t data = costly::scanStarts(photo).front() + 10;
    photo.resize(data);
    photo.resize(data + static_cast<size_t>(side / 8) * static_cast<size_t>(side / 8) * 38, 0x55);
    photo.push_back(0xff);
    photo.push_back(0xd9);
    const JpegLayout layout = jpegLayout(photo.data(), static_cast<int64_t>(photo.size()), limit);
    EXPECT_TRUE(layout.ended);
    EXPECT_LE(layout.markedWork, limit);
    EXPECT_GT(layout.markedWork, limit * 9 / 10);
}

// A JPEG without its end marker is decoded once, by the program's own
// decoder, and counted as the same JPEG with it. Unless the file ends
// inside an arithmetic-coded scan, whose data the decoder fills in with
// zeros past the file's end: that scan is cut, and its decoding stopped
// (when it is a last refinement of every coefficient, only precision is
// missing, and the JPEG is decoded).
TEST(JpegCostTest, AJpegWithoutItsEndIsCountedAsWithIt)
{
    const int64_t limit = jpegWorkLimit(int64_t(kSide) * kSide);
    const struct {
        bool arithmetic;
        costly::Scan scan;
        JpegDecodeEnd end;
    } rows[] = {
        {false, costly::Scan::AcFirst, JpegDecodeEnd::Decoded},
        {false, costly::Scan::AcRefine, JpegDecodeEnd::Decoded},
        {true, costly::Scan::AcFirst, JpegDecodeEnd::Cut},
        {true, costly::Scan::AcRefine, JpegDecodeEnd::Decoded},
    };
    for (const auto& row : rows) {
        costly::Recipe recipe;
        recipe.arithmetic = row.arithmetic;
        recipe.scan = row.scan;
        const int scans = static_cast<int>(costly::script(recipe).size());
        const costly::Count ended = costly::counted(costly::costly(recipe, kSide / 4, scans), limit);
        recipe.ended = false;
        const costly::Count open = costly::counted(costly::costly(recipe, kSide / 4, scans), limit);
        ASSERT_EQ(ended.end, JpegDecodeEnd::Decoded) << row.arithmetic << " " << scans;
        ASSERT_LE(ended.work, limit) << row.arithmetic << " " << scans;
        EXPECT_EQ(open.end, row.end) << row.arithmetic << " " << scans;
        if (row.end == JpegDecodeEnd::Decoded) {
            EXPECT_EQ(open.work, ended.work) << row.arithmetic << " " << scans;
        }
    }
}
