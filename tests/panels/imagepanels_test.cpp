// The image setting panels: sliders that report every move and show the
// value after the camera heard of it, flips that report only clicks, radio
// panels that map their buttons to codes and disable themselves for codes
// they do not know, and the host carrying both directions for a real camera.
#include "hostfixture.h"

#include "base/maploader.h"
#include "camera/lxucamera.h"
#include "panels/lxbitdepthpanel.h"
#include "panels/lxchromapanel.h"
#include "panels/lxcolorpanel.h"
#include "panels/lxflippanel.h"
#include "panels/lxframepanel.h"
#include "panels/lxgainpanel.h"
#include "panels/lxmiscpanel.h"
#include "panels/lxpowerpanel.h"
#include "panels/lxsamplepanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using ImagePanels = CameraTest;

// The panel's button showing the text of that id.
template <class Button = QRadioButton>
Button* button(const LxPanel& panel, const QString& text)
{
    // Searches every descendant of the given button type and returns the first whose text matches;
    // a miss records a non-fatal failure and returns null, so the test carries on.
    for (Button* b : panel.findChildren<Button*>()) {
        if (b->text() == text)
            return b;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// A string literal picks this overload over the QString one, since the pointer needs no user
// conversion; the id is looked up in g_ml, so the test follows the current language text.
template <class Button = QRadioButton>
Button* button(const LxPanel& panel, const char* id)
{
    return button<Button>(panel, g_ml->value(id));
}

// A slider panel's grid: its rows are caption and value, then the slider.
QGridLayout* grid(const LxPanel& panel)
{
    // The grid is the first item of the group box's layout, and each slider row takes two of its
    // rows.
    return qobject_cast<QGridLayout*>(panel.groupBox()->layout()->itemAt(0)->layout());
}

QSlider* sliderOfRow(const LxPanel& panel, int row)
{
    // Row r's slider sits in grid row 2r+1, column 0, under its caption; for gamma, r = 4, that is
    // grid row 9.
    return qobject_cast<QSlider*>(grid(panel)->itemAtPosition(2 * row + 1, 0)->widget());
}

QString valueOfRow(const LxPanel& panel, int row)
{
    // The value label sits in column 7 of the caption's grid row 2r; for hue, r = 0, that is cell
    // (0, 7).
    return qobject_cast<QLabel*>(grid(panel)->itemAtPosition(2 * row, 7)->widget())->text();
}

QString captionOfRow(const LxPanel& panel, int row)
{
    return qobject_cast<QLabel*>(grid(panel)->itemAtPosition(2 * row, 0)->widget())->text();
}

}  // namespace

TEST_F(ImagePanels, ColourSlidersStartWithTheirOwnRangesAndValues)
{
    LxColorPanel panel(nullptr);
    struct Row {
        const char* captionId;
        int minimum, maximum, start;
    };
    // Each row pairs a caption id with the slider's minimum, maximum and start, and the start must
    // also be the text shown beside it.
    const Row rows[] = {
        {"ids_hue", -180, 180, 0}, {"ids_sat", 0, 255, 128}, {"ids_bri", -64, 64, 0},
        {"ids_con", -100, 100, 0}, {"ids_gamma", 20, 180, 100},
    };
    for (int i = 0; i < 5; ++i) {
        const QSlider* slider = sliderOfRow(panel, i);
        EXPECT_EQ(captionOfRow(panel, i), g_ml->value(rows[i].captionId)) << i;
        EXPECT_EQ(slider->minimum(), rows[i].minimum) << i;
        EXPECT_EQ(slider->maximum(), rows[i].maximum) << i;
        EXPECT_EQ(slider->value(), rows[i].start) << i;
        EXPECT_EQ(valueOfRow(panel, i), QString::number(rows[i].start)) << i;
    }
    // The getters return the same positions the sliders show.
    EXPECT_EQ(panel.getSatSliderPos(), 128);
    EXPECT_EQ(panel.getGammaSliderPos(), 100);
}

// Each setter reaches its own slider, sends the value once and then shows it.
TEST_F(ImagePanels, ColourSettersMoveTheirSliderAndReportTheNewValueBeforeShowingIt)
{
    using Setter = void (LxColorPanel::*)(int, int, int);
    using Signal = void (LxColorPanel::*)(int);
    // Each row gives a setter, the signal it should emit, the panel row it reaches, the arguments
    // passed and the range the slider must end with.
    struct Row {
        Setter set;
        Signal changed;
        int row, value, minimum, maximum;
        int wantMin, wantMax;
    };
    // Only hue and gamma pass a range, so only they change bounds, to -100..100 and 20..250;
    // brightness and contrast keep -64..64 and -100..100.
    const Row rows[] = {
        // (value, 0, 0) moves only: saturation keeps 0 to 255.
        {&LxColorPanel::setSatValue, &LxColorPanel::valueSatChanged, 1, 200, 0, 0, 0, 255},
        {&LxColorPanel::setHueValue, &LxColorPanel::valueHueChanged, 0, -90, -100, 100, -100, 100},
        {&LxColorPanel::setBriValue, &LxColorPanel::valueBriChanged, 2, -10, 0, 0, -64, 64},
        {&LxColorPanel::setContValue, &LxColorPanel::valueConChanged, 3, 50, 0, 0, -100, 100},
        {&LxColorPanel::setGammaValue, &LxColorPanel::valueGamChanged, 4, 150, 20, 250, 20, 250},
    };
    for (const Row& row : rows) {
        LxColorPanel panel(nullptr);
        QStringList labelWhenSent;
        QList<int> sent;
        // The label is read while the signal is handled, so it still holds the old text when the
        // value is sent before it is shown.
        QObject::connect(&panel, row.changed, [&](int value) {
            sent << value;
            labelWhenSent << valueOfRow(panel, row.row);
        });
        // Each row uses a fresh panel, so the text before is the start value, such as 128 for
        // saturation.
        const QString before = valueOfRow(panel, row.row);
        (panel.*row.set)(row.value, row.minimum, row.maximum);
        const QSlider* slider = sliderOfRow(panel, row.row);
        EXPECT_EQ(slider->minimum(), row.wantMin) << row.row;
        EXPECT_EQ(slider->maximum(), row.wantMax) << row.row;
        EXPECT_EQ(sent, QList<int>{row.value}) << row.row;
        EXPECT_EQ(labelWhenSent, QStringList{before}) << "the camera hears first: " << row.row;
        EXPECT_EQ(valueOfRow(panel, row.row), QString::number(row.value)) << row.row;
        (panel.*row.set)(row.value, 0, 0);
        EXPECT_EQ(sent.size(), 1) << "an unchanged value is not sent again: " << row.row;
    }
}

// setSliderDown raises the slider's own press and release signals, which the panel forwards once
// per row, five of each.
TEST_F(ImagePanels, ColourSlidersForwardPressReleaseAndTheDefaultsClick)
{
    LxColorPanel panel(nullptr);
    QSignalSpy pressed(&panel, &LxColorPanel::sliderPressed);
    QSignalSpy released(&panel, &LxColorPanel::sliderReleased);
    QSignalSpy defaults(&panel, &LxColorPanel::clickedColorDft);
    for (int i = 0; i < 5; ++i) {
        sliderOfRow(panel, i)->setSliderDown(true);
        sliderOfRow(panel, i)->setSliderDown(false);
    }
    EXPECT_EQ(pressed.count(), 5);
    EXPECT_EQ(released.count(), 5);
    button<QPushButton>(panel, "ids_defaults")->click();
    EXPECT_EQ(defaults.count(), 1);

    // Disabling gamma leaves the other rows alone: contrast, row 3, stays enabled while gamma, row
    // 4, does not.
    panel.enableGamma(false);
    panel.enableDefBtn(false);
    EXPECT_FALSE(sliderOfRow(panel, 4)->isEnabled());
    EXPECT_TRUE(sliderOfRow(panel, 3)->isEnabled());
    EXPECT_FALSE(button<QPushButton>(panel, "ids_defaults")->isEnabled());
}

// Sharpness and denoise start at 0..99; a call with both bounds 0 keeps that range, so denoise
// stays at 99 while sharpness widens to 500, and each setter emits its value once.
TEST_F(ImagePanels, SharpnessAndDenoiseKeepTheDefaultRangeUntilTheHostGivesOne)
{
    LxMiscPanel panel(nullptr);
    EXPECT_EQ(captionOfRow(panel, 0), g_ml->value("ids_srp"));
    EXPECT_EQ(captionOfRow(panel, 1), g_ml->value("ids_den"));
    EXPECT_EQ(sliderOfRow(panel, 0)->maximum(), 99);
    QSignalSpy sharpness(&panel, &LxMiscPanel::valueSharpnessChanged);
    QSignalSpy denoise(&panel, &LxMiscPanel::valueDenoiseChanged);
    QSignalSpy defaults(&panel, &LxMiscPanel::clickedMiscDefault);

    panel.setSharpnessValue(300, 0, 500);
    panel.setDenoiseValue(7, 0, 0);
    EXPECT_EQ(sliderOfRow(panel, 0)->maximum(), 500);
    EXPECT_EQ(panel.getSharpnessSliderPos(), 300);
    EXPECT_EQ(valueOfRow(panel, 0), QStringLiteral("300"));
    EXPECT_EQ(sliderOfRow(panel, 1)->maximum(), 99);
    EXPECT_EQ(valueOfRow(panel, 1), QStringLiteral("7"));
    ASSERT_EQ(sharpness.count(), 1);
    EXPECT_EQ(sharpness.first().first().toInt(), 300);
    ASSERT_EQ(denoise.count(), 1);
    EXPECT_EQ(denoise.first().first().toInt(), 7);
    button<QPushButton>(panel, "ids_defaults")->click();
    EXPECT_EQ(defaults.count(), 1);
}

// The speed has four steps, 0 to 3; unlike the flips, its setter reports the value as a move does,
// so both the setter's 2 and the single step to 3 arrive.
TEST_F(ImagePanels, FrameSpeedHasFourStepsAndReportsEachMove)
{
    LxFramePanel panel(nullptr);
    QSlider* slider = panel.findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 3);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksAbove);
    QSignalSpy level(&panel, &LxFramePanel::valueFrameSpeedChanged);
    panel.setFrameSpeedValue(2, 0, 0);
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(level.count(), 2);
    EXPECT_EQ(level.at(0).first().toInt(), 2);
    EXPECT_EQ(level.at(1).first().toInt(), 3);
    EXPECT_EQ(panel.getFrameSpeedSliderPos(), 3);
}

// The flip setters only set the boxes and emit nothing, while a click emits the box's new state.
TEST_F(ImagePanels, FlipsReportClicksOnlyNotTheHostsSetters)
{
    LxFlipPanel panel(nullptr);
    QSignalSpy h(&panel, &LxFlipPanel::clickedHFlip);
    QSignalSpy v(&panel, &LxFlipPanel::clickedVFlip);
    QCheckBox* horizontal = button<QCheckBox>(panel, "ids_horz");
    QCheckBox* vertical = button<QCheckBox>(panel, "ids_vert");
    panel.setHFlipChecked(true);
    panel.setVFlipChecked(true);
    EXPECT_TRUE(horizontal->isChecked());
    EXPECT_TRUE(vertical->isChecked());
    EXPECT_EQ(h.count() + v.count(), 0);

    // Horizontal is cleared first, so its click reports true; vertical is still checked from its
    // setter, so its click reports false.
    panel.setHFlipChecked(false);
    horizontal->click();
    ASSERT_EQ(h.count(), 1);
    EXPECT_TRUE(h.first().first().toBool());
    vertical->click();
    ASSERT_EQ(v.count(), 1);
    EXPECT_FALSE(v.first().first().toBool());

    panel.enabledVFlip(false);
    EXPECT_FALSE(vertical->isEnabled());
    EXPECT_TRUE(horizontal->isEnabled());
}

TEST_F(ImagePanels, ColourModeChecksOneButtonEvenWhenNegativeIsHidden)
{
    // The second constructor argument decides whether the negative button is visible; the panel is
    // shown so that isVisible reflects that choice.
    for (const bool withNegative : {false, true}) {
        LxChromaPanel panel(nullptr, withNegative);
        panel.show();
        QRadioButton* colour = button(panel, "IDD_CAMERAMODE.color");
        QRadioButton* grey = button(panel, "IDD_CAMERAMODE.gray");
        QRadioButton* negative = button(panel, "IDD_CAMERAMODE.neg");
        EXPECT_TRUE(colour->isChecked());
        EXPECT_EQ(negative->isVisible(), withNegative);

        struct Row {
            int mode;
            QRadioButton* checked;
        };
        // Codes map 0 to colour, 1 to grey and 2 to negative; the unknown 7 falls back to colour,
        // and 2 checks negative even while it is hidden.
        for (const Row& row : {Row{2, negative}, Row{1, grey}, Row{7, colour}, Row{2, negative}, Row{0, colour}}) {
            panel.setColorMode(row.mode);
            for (QRadioButton* b : {colour, grey, negative})
                EXPECT_EQ(b->isChecked(), b == row.checked) << withNegative << " mode " << row.mode;
            // IsPolyMode is true only while colour is checked.
            EXPECT_EQ(panel.IsPolyMode(), row.checked == colour);
        }
        // The boolean setter chooses only between colour and grey.
        panel.setColorModeChecked(false);
        EXPECT_TRUE(grey->isChecked());
        panel.setColorModeChecked(true);
        EXPECT_TRUE(colour->isChecked());

        QSignalSpy clicked(&panel, &LxChromaPanel::clickedColorMode);
        grey->click();
        colour->click();
        ASSERT_EQ(clicked.count(), 2);
        // A click reports its code and whether it is the colour button: grey gives (1, false),
        // colour (0, true).
        EXPECT_EQ(clicked.at(0), (QList<QVariant>{1, false}));
        EXPECT_EQ(clicked.at(1), (QList<QVariant>{0, true}));
    }
}

// Checking a button, by hand or by the host, reports its code and the
// exposure-time step of that light exactly once.
TEST_F(ImagePanels, LightFrequencyReportsTheCodeAndTheExposureStep)
{
    // No button is checked at first, so GetCheckedIndex starts at -1.
    LxPowerPanel panel(nullptr);
    QSignalSpy frequency(&panel, &LxPowerPanel::clickedLightFrequency);
    QSignalSpy step(&panel, &LxPowerPanel::expTimeStepChanged);
    EXPECT_EQ(panel.GetCheckedIndex(), -1);

    // Code 0 is the AC 60 Hz button and reports a step of 8.333333; code 1 gives 10 and code 2,
    // direct current, 0.001.
    panel.setChecked(0, true);
    ASSERT_EQ(frequency.count(), 1);
    EXPECT_EQ(frequency.last(), (QList<QVariant>{0, true}));
    EXPECT_FLOAT_EQ(step.last().first().toFloat(), 8.333333f);

    // Clicking DC unchecks the 60 Hz button, yet only the newly checked button is reported, so the
    // count goes from 1 to 2.
    button(panel, "IDD_CAMERALS.dc")->click();
    ASSERT_EQ(frequency.count(), 2) << "the unchecked AC 60 Hz is not reported";
    EXPECT_EQ(frequency.last(), (QList<QVariant>{2, true}));
    EXPECT_FLOAT_EQ(step.last().first().toFloat(), 0.001f);

    panel.setChecked(1, true);
    EXPECT_EQ(frequency.last(), (QList<QVariant>{1, true}));
    EXPECT_FLOAT_EQ(step.last().first().toFloat(), 10.0f);
    EXPECT_EQ(panel.GetCheckedIndex(), 1);

    // Code 1 is already checked, and 3 and -1 match no button; none of the three sends anything or
    // moves the checked index.
    panel.setChecked(1, true);
    panel.setChecked(3, true);
    panel.setChecked(-1, true);
    EXPECT_EQ(frequency.count(), 3) << "an already checked button and unknown codes send nothing";
    EXPECT_EQ(step.count(), 3);
    EXPECT_EQ(panel.GetCheckedIndex(), 1);
}

TEST_F(ImagePanels, SamplingCheckedByCodeAndDisabledByAnUnknownOne)
{
    // Code 0 is bin and 1 is skip; nothing is checked at start, so GetSubSampleMode is -1.
    LxSamplePanel panel(nullptr);
    QRadioButton* bin = button(panel, "ids_bin");
    QRadioButton* skip = button(panel, "ids_skip");
    EXPECT_EQ(panel.GetSubSampleMode(), -1);
    QSignalSpy clicked(&panel, &LxSamplePanel::clickedSubSample);

    panel.setSubSampleMode(1, true);
    EXPECT_TRUE(skip->isChecked());
    EXPECT_FALSE(bin->isChecked());
    panel.setSubSampleMode(0, true);
    EXPECT_TRUE(bin->isChecked());
    EXPECT_FALSE(skip->isChecked());
    EXPECT_EQ(clicked.count(), 0) << "setters are not clicks";

    skip->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last(), (QList<QVariant>{1, true}));

    // An unknown code disables the whole group box and leaves skip, checked by the click, as it
    // was.
    panel.setSubSampleMode(3, true);
    EXPECT_FALSE(panel.groupBox()->isEnabled());
    EXPECT_TRUE(skip->isChecked()) << "an unknown code changes no button";
    panel.setSubSampleMode(0, true);
    EXPECT_FALSE(panel.groupBox()->isEnabled()) << "only the host enables the panel again";
    panel.setEnable(true);
    EXPECT_TRUE(panel.groupBox()->isEnabled());
}

TEST_F(ImagePanels, BitDepthCaptionsAndEnablesTheHighButtonByTheCamerasDepth)
{
    LxBitdepthPanel panel(nullptr);
    // The language text holds %d where the depth goes, so the expected captions are built by
    // replacing it.
    const auto caption = [](int bits) {
        return QString(g_ml->value("ids_bits")).replace(QLatin1String("%d"), QString::number(bits));
    };
    QRadioButton* low = button(panel, caption(8));
    QRadioButton* high = button(panel, caption(16));
    ASSERT_TRUE(low && high);

    struct Row {
        int maxDepth, code;
        QString highText;
        bool highEnabled;
        QRadioButton* checked;
    };
    // Code 0 is low and 1 high; a highest depth of 8 keeps the 16 caption but disables the high
    // button, 10 and 12 rename it, and 9 keeps the caption and enabling left by the row before.
    const Row rows[] = {
        {12, 1, caption(12), true, high},
        {8, 0, caption(16), false, low},
        {10, 0, caption(10), true, low},
        {9, 1, caption(10), true, high},  // an unknown depth changes neither caption nor enabling
        {16, 0, caption(16), true, low},
    };
    for (const Row& row : rows) {
        panel.setBitdepthMode(row.maxDepth, row.code, true);
        EXPECT_EQ(high->text(), row.highText) << row.maxDepth;
        EXPECT_EQ(high->isEnabled(), row.highEnabled) << row.maxDepth;
        // The low button and the box stay enabled for every known code.
        EXPECT_TRUE(low->isEnabled()) << row.maxDepth;
        EXPECT_EQ(high->isChecked(), row.checked == high) << row.maxDepth;
        EXPECT_EQ(low->isChecked(), row.checked == low) << row.maxDepth;
        EXPECT_TRUE(panel.groupBox()->isEnabled()) << row.maxDepth;
    }
    // The last row checked low, so the mode reads 0.
    EXPECT_EQ(panel.GetBitdepthMode(), 0);

    QSignalSpy clicked(&panel, &LxBitdepthPanel::clickedBitdepth);
    high->click();
    EXPECT_EQ(clicked.last(), (QList<QVariant>{1, true}));

    // Code 2 is unknown: the box is disabled, and the high button, checked by the click, stays
    // checked.
    panel.setBitdepthMode(12, 2, true);
    EXPECT_FALSE(panel.groupBox()->isEnabled());
    EXPECT_TRUE(high->isChecked());
}

// The caption's text comes from a language file: whatever it holds, it is
// never a printf format, and the depth is still shown.
TEST_F(ImagePanels, BitDepthCaptionSurvivesAnyLanguageText)
{
    // The original text is put back at the end, so later tests see the language file's own
    // caption.
    const QString kept = g_ml->value("ids_bits");
    struct Row {
        const char* text;
        const char* want;
    };
    // Traced for depth 12: "%d-bit" gives 12-bit and %3d pads to three places, giving two spaces;
    // a text without %d gets the number and a space in front, keeping %s and %n as plain
    // characters; an empty text gives just 12.
    const Row rows[] = {
        {"%d-bit", "12-bit"},
        {"Bits: %3d", "Bits:  12"},
        {"bits", "12 bits"},
        {"%s%n bits", "12 %s%n bits"},
        {"", "12"},
    };
    for (const Row& row : rows) {
        // Each panel is made after the insert, so its captions use the row's text.
        g_ml->insert(QStringLiteral("ids_bits"), QString::fromLatin1(row.text), false);
        LxBitdepthPanel panel(nullptr);
        panel.setBitdepthMode(12, 1, true);
        // The second radio button is taken as the high one; value() gives null rather than failing
        // if there are fewer.
        QRadioButton* high = panel.findChildren<QRadioButton*>().value(1);
        ASSERT_NE(high, nullptr);
        EXPECT_EQ(high->text(), QString::fromLatin1(row.want)) << row.text;
    }
    g_ml->insert(QStringLiteral("ids_bits"), kept, false);
}

TEST_F(ImagePanels, ConversionGainEnablesButtonsByTheHighestCode)
{
    struct Row {
        int maxCode, code;
        bool hdrEnabled;
        bool bodyEnabled;
        const char* checked;
    };
    // Codes 0, 1 and 2 are LCG, HCG and HDR; a highest code of 2 enables HDR and 1 disables it;
    // each row uses a fresh panel, so the unknown code 5 leaves no button checked.
    const Row rows[] = {
        {2, 2, true, true, "HDR"},
        {1, 2, false, true, "HDR"},  // HDR stays checked while disabled
        {1, 1, false, true, "HCG"},
        {2, 0, true, true, "LCG"},
        {3, 0, true, false, "LCG"},  // an unknown highest code disables the body
        {2, 5, true, false, nullptr},  // so does an unknown code, changing no button
    };
    for (const Row& row : rows) {
        LxGainPanel panel(nullptr);
        panel.setGainMode(row.maxCode, row.code, true);
        // The button's own flag: a disabled body disables every button in it.
        EXPECT_EQ(button(panel, QStringLiteral("HDR"))->isEnabledTo(panel.groupBox()), row.hdrEnabled) << row.maxCode << row.code;
        EXPECT_EQ(panel.groupBox()->isEnabled(), row.bodyEnabled) << row.maxCode << row.code;
        for (const char* name : {"LCG", "HCG", "HDR"}) {
            // A null name in the row means no button may be checked.
            const bool want = row.checked && qstrcmp(name, row.checked) == 0;
            EXPECT_EQ(button(panel, QString::fromLatin1(name))->isChecked(), want) << row.maxCode << row.code << name;
        }
    }

    LxGainPanel panel(nullptr);
    QSignalSpy clicked(&panel, &LxGainPanel::clickedGain);
    // Each click reports its own code with true; in the order HCG, LCG, HDR that is 1, 0, 2, so
    // the last mode is 2.
    const int codes[] = {1, 0, 2};
    int i = 0;
    for (const char* name : {"HCG", "LCG", "HDR"}) {
        button(panel, QString::fromLatin1(name))->click();
        EXPECT_EQ(clicked.last(), (QList<QVariant>{codes[i++], true})) << name;
    }
    EXPECT_EQ(panel.GetGainMode(), 2);
}

namespace {

class ImagePanelsHost : public HostTest {
protected:
    // Returns the first of the host's panels of that class, or null when the host has none.
    template <class Panel>
    Panel* panel() const
    {
        for (LxPanel* p : host()->m_allPanels) {
            if (auto* wanted = qobject_cast<Panel*>(p))
                return wanted;
        }
        return nullptr;
    }
};

}  // namespace

// A user's move reaches the camera, and the camera's own change (its
// defaults) comes back into the panel.
TEST_F(ImagePanelsHost, ColourAndLightFrequencyReachTheCameraAndComeBack)
{
    LxUCamera* camera = openModel("SC1080C");
    ASSERT_NE(camera, nullptr);
    LxColorPanel* colour = panel<LxColorPanel>();
    LxPowerPanel* power = panel<LxPowerPanel>();
    ASSERT_TRUE(colour && power);
    // The slider starts at the camera's current hue; the default is kept to check what the
    // defaults button restores.
    const int defaultHue = static_cast<int>(camera->m_dftParam[PARAM_HUE].value);
    EXPECT_EQ(colour->getHueSliderPos(), static_cast<int>(camera->m_curParam[PARAM_HUE].value));
    // Clearing the call log leaves only the calls caused by the moves below.
    clearCalls();

    QSlider* hue = sliderOfRow(*colour, 0);
    // Pressing, moving and releasing stands for a user's drag, and deliver() runs before the call
    // log is read.
    hue->setSliderDown(true);
    hue->setValue(defaultHue + 30);
    hue->setSliderDown(false);
    deliver();
    EXPECT_TRUE(calls().contains(QStringLiteral("put_Hue %1").arg(defaultHue + 30))) << calls().join('\n').toStdString();

    // The camera resets to its defaults, and the panel must then show the default hue on both the
    // slider and its label.
    button<QPushButton>(*colour, "ids_defaults")->click();
    deliver();
    EXPECT_EQ(colour->getHueSliderPos(), defaultHue);
    EXPECT_EQ(valueOfRow(*colour, 0), QString::number(defaultHue));

    clearCalls();
    // The code not currently checked is picked so that the click is a real change: 1 is the 50 Hz
    // button and 0 the 60 Hz one.
    const int other = power->GetCheckedIndex() == 1 ? 0 : 1;
    button(*power, other == 1 ? "IDD_CAMERALS.ac50" : "IDD_CAMERALS.ac60")->click();
    deliver();
    // The camera is told the new code and keeps it as its current light frequency.
    EXPECT_TRUE(calls().contains(QStringLiteral("put_HZ %1").arg(other))) << calls().join('\n').toStdString();
    EXPECT_EQ(camera->m_curParam[PARAM_LIGHTFREQ].value, other);
}
