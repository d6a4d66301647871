// Tab pages: zoom steps, fitting, scroll bars, the save dialog and its
// prompt, and the page texts.
#include "viewsfixture.h"

#include "base/globals.h"
#include "views/lxedfview.h"
#include "measure/lxmeasuremanager.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <QScrollBar>

namespace {

class ViewTest : public ViewsTest {
protected:
    // A page whose canvas shows a frame of one size in a widget of another.
    static void layOut(LxView& view, LxPresentWidget* canvas, QSize frame, QSize widget)
    {
        // The frame size goes to the view and the widget size to its canvas; fitWindow compares
        // the two.
        view.setInitSize(frame.width(), frame.height());
        canvas->resize(widget);
    }
    static QScrollBar* bar(LxView& view, Qt::Orientation orientation)
    {
        // Returns the first scroll bar of that orientation among the view's descendants, or null
        // if there is none.
        for (QScrollBar* b : view.findChildren<QScrollBar*>()) {
            if (b->orientation() == orientation)
                return b;
        }
        return nullptr;
    }
};

TEST_F(ViewTest, FitsToTheLargestStepBelowTheFitAndNeverAbove100)
{
    struct Case {
        QSize frame;
        QSize widget;
        int index;  // -1: nothing changes
    };
    // The fit is the smaller of the width and height ratios, e.g. 1000/4000 = 0.25 against
    // 800/3000 ≈ 0.27 in the first case. The index chosen is the largest step strictly below that
    // fit, capped at index 7, the 100 % step.
    const Case cases[] = {
        {{4000, 3000}, {1000, 800}, 1},   // fit 25 %: 25 is not below it
        {{640, 480}, {1600, 1200}, 7},    // fit 250 %: 200 found, 100 used
        {{1000, 800}, {1000, 800}, 6},    // fit 100 %: 75
        {{1000, 1000}, {1010, 2000}, 7},  // fit 101 %
        {{2000, 2000}, {199, 199}, -1},  // fit under 10 %
        {{2000, 2000}, {201, 201}, 0},
    };
    for (const Case& c : cases) {
        LxImageView view(false);
        std::vector<int> emitted;
        QObject::connect(&view, &LxView::scaleIndexChanged, [&](int i) { emitted.push_back(i); });
        layOut(view, view.canvas(), c.frame, c.widget);
        view.fitWindow();
        // Below the smallest step, e.g. 199/2000 ≈ 9.95 %, nothing is fitted, no index is emitted
        // and the scale stays at 1.0.
        if (c.index < 0) {
            EXPECT_FALSE(view.isFitted());
            EXPECT_TRUE(emitted.empty());
            EXPECT_EQ(view.getScale(), 1.0);
            continue;
        }
        EXPECT_TRUE(view.isFitted());
        EXPECT_EQ(emitted, std::vector<int>{c.index}) << c.frame.width();
        EXPECT_DOUBLE_EQ(view.getScale(), g_zoom[c.index] / 100.0);
        EXPECT_EQ(view.getScaleIndex(), c.index);
    }
    // Without setInitSize there is no frame size to fit.
    LxImageView empty(false);
    empty.fitWindow();
    EXPECT_FALSE(empty.isFitted()) << "no frame size";
}

TEST_F(ViewTest, ScaleIndexMatchesTheStepOrFallsBackTo100)
{
    // A scale that matches a step gives that step's index; any other scale, like 0.42, gives index
    // 7, the same as 1.0.
    const std::pair<double, int> cases[] = {{0.1, 0}, {0.33, 3}, {0.5, 4}, {0.67, 5}, {0.42, 7}, {4.0, 11}, {1.0, 7}};
    LxImageView view(false);
    for (const auto& [scale, index] : cases) {
        view.setScale(scale);
        EXPECT_EQ(view.getScaleIndex(), index) << scale;
    }
    // updateScale takes a percentage, so 150 gives 1.5, while 0 falls back to 1.0.
    view.updateScale(0);
    EXPECT_EQ(view.getScale(), 1.0);
    view.updateScale(150);
    EXPECT_EQ(view.getScale(), 1.5);
}

TEST_F(ViewTest, ScrollBarsCoverHalfTheExcessOnEachSide)
{
    struct Case {
        QSize canvas;
        QSize widget;
        double scale;
        int hMax;  // -1: hidden
        int vMax;
    };
    // Each bar's range is half of the image pixels that do not fit, counted in units of 10 pixels.
    // At scale 2 the widget shows 500 of the 2000 pixels across, so (2000 − 500) / 2 / 10 = 75,
    // and down (1000 − 500) / 2 / 10 = 25. Where nothing is left over, the bar hides.
    const Case cases[] = {
        {{2000, 1000}, {1000, 1000}, 1.0, 50, -1},
        {{2000, 1000}, {1000, 1000}, 2.0, 75, 25},
        {{2000, 1000}, {1000, 1000}, 0.5, -1, -1},
        {{1019, 1039}, {1000, 1000}, 1.0, 0, 1},  // under one bar unit each side
    };
    // In the last case (1019 − 1000) / 2 / 10 truncates to 0 and (1039 − 1000) / 2 / 10 to 1, yet
    // both bars show because some excess remains.
    for (const Case& c : cases) {
        LxImageView view(false);
        layOut(view, view.canvas(), c.canvas, c.widget);
        view.setScale(c.scale);
        view.updateScrollBar(c.scale);
        for (auto [orientation, max] : {std::pair{Qt::Horizontal, c.hMax}, std::pair{Qt::Vertical, c.vMax}}) {
            QScrollBar* b = bar(view, orientation);
            ASSERT_NE(b, nullptr);
            // A bar is visible exactly when the case gives a range, and that range is symmetric
            // about the centre.
            EXPECT_EQ(!b->isHidden(), max >= 0) << c.scale << " " << orientation;
            if (max >= 0) {
                EXPECT_EQ(b->maximum(), max) << c.scale << " " << orientation;
                EXPECT_EQ(b->minimum(), -max) << c.scale << " " << orientation;
            }
        }
    }
}

TEST_F(ViewTest, ScrollBarsAndOffsetsFollowEachOther)
{
    LxImageView view(false);
    layOut(view, view.canvas(), {2000, 2000}, {1000, 1000});
    view.setOffsetX(300);
    view.setOffsetY(-44);
    // Offsets are in image pixels and the bars count tens of them, truncated toward zero: 300
    // gives 30 and −44 gives −4.
    view.updateScrollBar(1.0);
    EXPECT_EQ(bar(view, Qt::Horizontal)->value(), 30);
    EXPECT_EQ(bar(view, Qt::Vertical)->value(), -4);

    bar(view, Qt::Horizontal)->setValue(-7);
    EXPECT_EQ(view.getOffsetPt().x(), -70) << "one bar unit is 10 image pixels";

    // Zoomed out until everything fits: the offsets go back to the centre.
    view.updateScrollBar(0.25);
    EXPECT_EQ(view.getOffsetPt(), QPoint(0, 0));
    EXPECT_TRUE(bar(view, Qt::Horizontal)->isHidden());
}

TEST_F(ViewTest, SaveDialogPromptsForUnsupportedNames)
{
    struct Case {
        const char* what;
        QString ownPath;
        std::initializer_list<QString> dialogNames;
        std::initializer_list<unsigned> answers;
        QString result;
        int dialogs;
        size_t prompts;
    };
    // The dialog opens only when the page's own path is empty or of an unsupported type. An
    // unsupported chosen name brings a prompt: Reset opens the dialog again, Keep accepts the
    // name, and Cancel or a dismissal (0) gives an empty path. The last case shows that an
    // uppercase ".FITS" name counts as unsupported.
    const Case cases[] = {
        {"own png file", "/pics/photo.png", {}, {}, "/pics/photo.png", 0, 0},
        {"own bmp file", "/pics/photo.bmp", {"/pics/out.jpeg"}, {}, "/pics/out.jpeg", 1, 0},
        {"new picture, cancelled", "", {""}, {}, "", 1, 0},
        {"choose again", "", {"/pics/out.bmp", "/pics/out2.png"}, {MSG_RESET}, "/pics/out2.png", 2, 1},
        {"a fits name is a type of its own", "", {"/pics/x.fits"}, {}, "/pics/x.fits", 1, 0},
        {"keep an unknown name", "", {"/pics/x.bmp"}, {MSG_KEEP}, "/pics/x.bmp", 1, 1},
        {"cancel at the prompt", "", {"/pics/x.bmp"}, {MSG_CANCEL}, "", 1, 1},
        {"dismissed prompt", "", {"/pics/x.FITS"}, {}, "", 1, 1},
    };
    for (const Case& c : cases) {
        prompts.clear();
        saveDialogs = 0;
        answerSaveDialogs(c.dialogNames);
        answerPrompts(c.answers);
        LxImageView view(false);
        view.setFilePath(c.ownPath);
        EXPECT_EQ(view.getSavePath(), c.result) << c.what;
        EXPECT_EQ(saveDialogs, c.dialogs) << c.what;
        ASSERT_EQ(prompts.size(), c.prompts) << c.what;
        for (const Prompt& p : prompts) {
            EXPECT_EQ(p.text, IdTexts::of("IDD_SFT.com")
                                  + "<p>  JPEG(*.jpg;*.jpeg)<p>  PNG(*.png)<p>  TIFF(*.tif;*.tiff)<p>  FITS(*.fits)");
            EXPECT_EQ(p.buttons, MSG_KEEP | MSG_CANCEL | MSG_RESET);
            EXPECT_EQ(p.defaultButton, MSG_KEEP);
        }
    }
}

TEST_F(ViewTest, PageTexts)
{
    LxImageView view(false);
    // With no frame size the size text is empty; after setInitSize it reads "width x height".
    EXPECT_EQ(view.getCanvSizeInfo(), QString());
    view.setInitSize(640, 480);
    EXPECT_EQ(view.getCanvSizeInfo(), "640 x 480");
    // The resolution shows NA until one is set, and 1234.5 is printed with two decimals.
    EXPECT_EQ(view.getCanvResInfo(), IdTexts::of("ids_res") + ": NA " + IdTexts::of("IDD_CALIBRATE.pm"));
    view.getMManager()->setResolution(1234.5);
    EXPECT_EQ(view.getCanvResInfo(), IdTexts::of("ids_res") + ": 1234.50 " + IdTexts::of("IDD_CALIBRATE.pm"));

    // Measuring is off only for a path ending in lowercase ".fits" or the bare name "fits". An
    // empty path, ".FITS" and ".fits.png" keep it on.
    for (const auto& [file, measures] : {std::pair<QString, bool>{"", true},
                                         {"/a/b.fits", false},
                                         {"/a/b.FITS", true},
                                         {"/a/b.fits.png", true},
                                         {"fits", false}}) {
        view.setFilePath(file);
        EXPECT_EQ(view.supportMeasure(), measures) << file.toStdString();
    }
}

TEST_F(ViewTest, DepthOfFieldPageShowsTheFusedResult)
{
    // 5 pixels of 3 bytes fill rows of 16 bytes.
    std::vector<uchar> fused(16 * 2, 0);
    // Pixel (4, 1) starts at byte 16 + 4 × 3 = 28, so 7, 8 and 9 there read back as red 7, green 8
    // and blue 9.
    fused[16 + 12] = 7;
    fused[16 + 13] = 8;
    fused[16 + 14] = 9;
    fused[15] = 0xEE;  // row fill, never shown
    LxEdfView page(nullptr, POS_TOPRIGHT);
    page.setInitSize(5, 2);
    page.presentResult(fused.data(), 5, 2);
    auto* canvas = page.findChild<LxPresentWidget*>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->imageSize(), QSize(5, 2));
    EXPECT_EQ(canvas->getImageValue(4, 1), qRgb(7, 8, 9));
    // A result of another size than the page's is not shown.
    std::vector<uchar> other(16 * 3, 1);
    page.presentResult(other.data(), 5, 3);
    // The canvas keeps its 5 x 2 size and the earlier pixel.
    EXPECT_EQ(page.getCanvasSize(), QSize(5, 2));
    EXPECT_EQ(canvas->getImageValue(4, 1), qRgb(7, 8, 9));
    EXPECT_EQ(page.type(), VIEW_PROCESS);
    EXPECT_TRUE(page.saveEnabled()) << "a result counts as unsaved until it is saved";
}

}  // namespace
