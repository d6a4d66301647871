// Dark-field correction on frames laid out as the cameras deliver them:
// 3 bytes a pixel, rows padded to a multiple of 4 bytes.
#include "camera/lxdfc.h"

#include "imagepro/engine/framefmt.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A frame in the cameras' layout: each row holds width times 3 pixel bytes, then padding up to
// stride, and stride times height bytes in all.
struct Frame {
    int width, height, stride;
    std::vector<unsigned char> bytes;
    // Every byte starts as 0xEE and only the pixel bytes take the fill, so the padding stays 0xEE
    // and shows any write that goes past a row's pixels.
    Frame(int w, int h, unsigned char fill)
        : width(w), height(h), stride(paddedStride(w, 24)), bytes(static_cast<size_t>(stride) * h, 0xEE)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x)
                bytes[static_cast<size_t>(y) * stride + x] = fill;
    }
    // Points at byte 0 of pixel (x, y); set writes bytes 0, 1 and 2 there in the order r, g, b.
    unsigned char* px(int x, int y) { return &bytes[static_cast<size_t>(y) * stride + x * 3]; }
    void set(int x, int y, unsigned char r, unsigned char g, unsigned char b)
    {
        unsigned char* p = px(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
};

// Records what LxDfc reports through its callback while it collects a dark frame.
struct Progress {
    std::vector<std::pair<int, int>> steps;
    int finished = 0;
    int darkWidth = 0, darkHeight = 0;
    // A call with data marks the end of a collection, and a and b are then the dark frame's width
    // and height; a call without data is one step, recorded as the pair (a, b), for example (1,
    // 4).
    static void callback(void* context, int a, int b, unsigned char* data)
    {
        auto* self = static_cast<Progress*>(context);
        if (data) {
            ++self->finished;
            self->darkWidth = a;
            self->darkHeight = b;
        } else {
            self->steps.emplace_back(a, b);
        }
    }
};

// Collects one dark frame of the given frame.
void collect(LxDfc& dfc, Frame& dark, int frames, Progress* progress = nullptr)
{
    // initDfc answers false when a collection starts. An ASSERT failure here only returns from
    // collect, not from the calling test.
    ASSERT_FALSE(dfc.initDfc(dark.width, dark.height, frames, progress ? &Progress::callback : nullptr, progress));
    // dfcRender answers false for each frame taken into a running collection.
    for (int i = 0; i < frames; ++i)
        EXPECT_FALSE(dfc.dfcRender(dark.bytes.data()));
}

}  // namespace

TEST(Dfc, CollectionReportsEachFrameButTheLastThenDeliversTheDarkFrame)
{
    LxDfc dfc;
    Progress progress;
    Frame dark(5, 4, 10);
    collect(dfc, dark, 4, &progress);
    // Four frames give three steps, numbered 1 to 3 out of 4; the fourth frame finishes the
    // collection instead of adding a step.
    EXPECT_EQ(progress.steps, (std::vector<std::pair<int, int>> {{1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(progress.finished, 1);
    EXPECT_EQ(progress.darkWidth, 5);
    EXPECT_EQ(progress.darkHeight, 4);
    EXPECT_TRUE(dfc.isDfcReady());
    // Once the collection has finished, dfcRender answers true.
    EXPECT_TRUE(dfc.dfcRender(dark.bytes.data())) << "no collection runs any more";
}

TEST(Dfc, AveragesInIntegersAndASecondStartEndsTheCollectionEarly)
{
    LxDfc dfc;
    Progress progress;
    Frame a(3, 3, 10), b(3, 3, 13);
    ASSERT_FALSE(dfc.initDfc(3, 3, 10, &Progress::callback, &progress));
    dfc.dfcRender(a.bytes.data());
    dfc.dfcRender(b.bytes.data());
    // A second start while frames are still being collected answers true and finishes the
    // collection with the two frames it has, so finished rises to 1.
    EXPECT_TRUE(dfc.initDfc(3, 3, 10, &Progress::callback, &progress));
    EXPECT_EQ(progress.finished, 1);

    Frame f(3, 3, 100);
    dfc.enableDfc(true);
    dfc.dfc(f.bytes.data());
    // The dark value is the integer mean of 10 and 13, which is 11, so 100 becomes 89.
    EXPECT_EQ(*f.px(1, 1), 100 - 11) << "(10 + 13) / 2 = 11";
}

TEST(Dfc, NothingStartsWithoutASize)
{
    LxDfc dfc;
    // A zero width or a negative height makes initDfc answer true and start nothing.
    EXPECT_TRUE(dfc.initDfc(0, 10, 5, nullptr, nullptr));
    EXPECT_TRUE(dfc.initDfc(10, -1, 5, nullptr, nullptr));
    EXPECT_FALSE(dfc.isDfcReady());
}

TEST(Dfc, SubtractionSaturatesAndLeavesTheRowPaddingOfOddWidths)
{
    // Odd widths leave pad bytes in every row; width 1 gives 3 pixel bytes and one pad byte.
    for (const int width : {1, 3, 5, 7, 774}) {
        SCOPED_TRACE(width);
        LxDfc dfc;
        Frame dark(width, 3, 40);
        dark.set(0, 0, 200, 200, 200);
        collect(dfc, dark, 1);

        Frame f(width, 3, 50);
        f.set(0, 0, 30, 255, 199);
        dfc.enableDfc(true);
        dfc.dfc(f.bytes.data());
        EXPECT_EQ(f.px(0, 0)[0], 0) << "30 - 200 gives 0, not a wrapped value";
        EXPECT_EQ(f.px(0, 0)[1], 55);
        // 199 - 200 also saturates to 0, while the green byte gives 255 - 200 = 55.
        EXPECT_EQ(f.px(0, 0)[2], 0);
        // The last pixel of the last row, 50 - 40, shows that the whole frame was corrected.
        EXPECT_EQ(f.px(width - 1, 2)[2], 10);
        // No pad byte may change from 0xEE.
        for (int y = 0; y < 3; ++y)
            for (int pad = width * 3; pad < f.stride; ++pad)
                EXPECT_EQ(f.bytes[static_cast<size_t>(y) * f.stride + pad], 0xEE);
    }
}

TEST(Dfc, CorrectionWaitsForADarkFrameAndTheSwitch)
{
    LxDfc dfc;
    Frame f(4, 4, 50);
    dfc.enableDfc(true);
    dfc.dfc(f.bytes.data());
    EXPECT_EQ(*f.px(2, 2), 50) << "no dark frame yet";

    Frame dark(4, 4, 20);
    collect(dfc, dark, 2);
    // The dark frame is ready now, so only the switch keeps the frame at 50.
    dfc.enableDfc(false);
    dfc.dfc(f.bytes.data());
    EXPECT_EQ(*f.px(2, 2), 50) << "correction off";
}

// Brightness uses the third byte at 0.299, the second at 0.587, the first at
// 0.114; grey v gives int(0.299v) + int(0.587v) + int(0.114v).
TEST(Dfc, APixelIsListedOnlyWhenMoreThan16AboveTheMean)
{
    // A dark frame of 0 with one bright interior pixel on a 100 x 100 frame:
    // the mean stays 0, so brightness 16 is not listed and 17 is.
    struct Row {
        unsigned char b, g, r;  // bytes 0, 1, 2
        bool listed;
    };
    const Row rows[] = {{0, 0, 53, false},  // int(53 x 0.299) = 15
                        {0, 0, 54, false},  // 16
                        {0, 0, 57, true},   // 17
                        {0, 28, 0, false},  // int(28 x 0.587) = 16
                        {0, 29, 0, true},   // 17
                        {150, 0, 0, true}}; // int(150 x 0.114) = 17
    for (const Row& row : rows) {
        LxDfc dfc;
        Frame dark(100, 100, 0);
        // (50, 40) lies inside the frame, away from every edge.
        dark.set(50, 40, row.b, row.g, row.r);
        collect(dfc, dark, 1);
        EXPECT_EQ(dfc.deadPixels().size(), row.listed ? 1u : 0u) << int(row.b) << "," << int(row.g) << "," << int(row.r);
        if (row.listed) {
            EXPECT_EQ(dfc.deadPixels()[0], (std::make_pair<int64_t, int64_t>(50, 40)));
        }
    }
}

TEST(Dfc, EdgePixelsAreNeitherListedNorRepaired)
{
    LxDfc dfc;
    Frame dark(8, 6, 0);
    // One corner and one pixel on each of three edges, so every kind of border pixel is tried.
    for (const auto& [x, y] : std::vector<std::pair<int, int>> {{0, 0}, {7, 3}, {4, 0}, {3, 5}})
        dark.set(x, y, 255, 255, 255);
    collect(dfc, dark, 1);
    EXPECT_TRUE(dfc.deadPixels().empty());
}

TEST(Dfc, ListedPixelsTakeTheMeanOfTheirFourNeighbours)
{
    LxDfc dfc;
    Frame dark(6, 6, 0);
    // (2, 3) is interior, so all four of its neighbours exist.
    dark.set(2, 3, 255, 255, 255);
    collect(dfc, dark, 1);
    ASSERT_EQ(dfc.deadPixels().size(), 1u);

    Frame f(6, 6, 0);
    f.set(2, 2, 40, 40, 40);   // above
    f.set(2, 4, 80, 80, 80);   // below
    f.set(1, 3, 12, 12, 12);   // left
    f.set(3, 3, 30, 30, 31);   // right
    f.set(2, 3, 255, 255, 255);
    dfc.enableDfc(true);
    dfc.dfc(f.bytes.data());
    // The dark frame also removes 255 from the listed pixel itself first.
    EXPECT_EQ(f.px(2, 3)[0], (40 + 80 + 12 + 30) >> 2);
    // The neighbours lie on a dark value of 0 and keep their bytes; their sum is shifted right by
    // 2, so 162 and 163 both give 40.
    EXPECT_EQ(f.px(2, 3)[2], (40 + 80 + 12 + 31) >> 2);
}

TEST(Dfc, ABrightDarkFrameListsNothingButStillSubtracts)
{
    LxDfc dfc;
    // Grey 90 has brightness 88; over the whole frame the mean is 84.
    Frame dark(100, 100, 90);
    dark.set(50, 50, 255, 255, 255);
    collect(dfc, dark, 1);
    EXPECT_TRUE(dfc.deadPixels().empty());
    Frame f(100, 100, 100);
    dfc.enableDfc(true);
    dfc.dfc(f.bytes.data());
    // A pixel away from the bright one loses the dark frame's 90: 100 - 90 = 10.
    EXPECT_EQ(*f.px(3, 3), 10);
}

TEST(Dfc, TwoCollectionsKeepThePixelsOfBoth)
{
    LxDfc dfc;
    Frame first(10, 10, 0), second(10, 10, 0);
    first.set(2, 2, 255, 255, 255);
    second.set(7, 6, 255, 255, 255);
    collect(dfc, first, 1);
    collect(dfc, second, 1);
    // The second collection adds its pixel after those of the first and does not replace them.
    const std::vector<std::pair<int64_t, int64_t>> both {{2, 2}, {7, 6}};
    EXPECT_EQ(dfc.deadPixels(), both);
}
