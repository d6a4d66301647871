// The status bar's refusal text on every kind of camera: a light frequency
// the camera refuses puts it there, and the next choice the camera takes, on
// whichever panel, takes it away.
#include "hostfixture.h"

#include "base/maploader.h"
#include "base/textformat.h"
#include "camera/sdk/vexanam.h"
#include "panels/lxcolorpanel.h"
#include "panels/lxflippanel.h"
#include "panels/lxpowerpanel.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <functional>
#include <string>

namespace {

// Each helper finds its control by matching the displayed text against the shared text table, so
// it returns nullptr when no control on that panel carries the looked-up text.
class RefusalText : public HostTest {
protected:
    QCheckBox* verticalFlip() const
    {
        // Only the flip panel's check boxes are searched; the vertical flip is the one labelled
        // with the "ids_vert" text.
        for (QCheckBox* box : host()->findChild<LxFlipPanel*>()->findChildren<QCheckBox*>()) {
            if (box->text() == g_ml->value("ids_vert"))
                return box;
        }
        return nullptr;
    }
    QRadioButton* lightButton(const char* textId) const
    {
        for (QRadioButton* button : host()->powerPanel()->findChildren<QRadioButton*>()) {
            if (button->text() == g_ml->value(textId))
                return button;
        }
        return nullptr;
    }
};

TEST_F(RefusalText, TheNextChoiceTakenClearsItOnEveryKindOfCamera)
{
    // The network camera's refusal is keyed by the call text with the frequency parameter's number
    // appended from VEXANAM_PARA_HZ.
    const std::string refusedHz = "put_Para " + std::to_string(VEXANAM_PARA_HZ);
    const struct {
        const char* kind;
        int type;
        QString name;
        const char* light;  // the light frequency chosen, not the camera's
        // The library refuses light frequencies, or no longer; none where
        // the camera refuses DC light itself.
        std::function<void(bool)> refuse;
    } rows[] = {
        {"USB", 1, QStringLiteral("SC1080C"), "IDD_CAMERALS.ac50",
         [this](bool on) { sim.usbRefuse(on ? "put_HZ" : nullptr); }},
        {"network", 2, QStringLiteral("NC1080"), "IDD_CAMERALS.ac50",
         [&](bool on) { sim.netRefuse(on ? refusedHz.c_str() : nullptr); }},
        {"UVC", 3, QStringLiteral("USB Microscope"), "IDD_CAMERALS.dc", nullptr},
    };
    const struct {
        const char* what;
        std::function<void()> choose;
    } choices[] = {
        {"flip", [this] { verticalFlip()->click(); }},
        {"brightness",
         [this] {
             QSlider* slider = host()->findChild<LxColorPanel*>()->brightnessSlider();
             QTest::keyClick(slider, slider->value() == slider->maximum() ? Qt::Key_Down : Qt::Key_Up);
         }},
    };
    // The UVC camera is plugged before the loop so that the third row can find it listed when
    // opened.
    plugUvc("UVMANUAL");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_NE(openListed(row.type, row.name), nullptr);
        // The expected status text is the "ids_choicerefused" template filled with the power
        // panel's title.
        const QString refusal = formatText(g_ml->value("ids_choicerefused"), {host()->powerPanel()->title()});
        QRadioButton* light = lightButton(row.light);
        ASSERT_NE(light, nullptr);
        // The light starts unchecked, so an unchecked light after the click shows that the refusal
        // kept the earlier choice.
        ASSERT_FALSE(light->isChecked());
        ASSERT_TRUE(verticalFlip()->isEnabled());
        ASSERT_TRUE(host()->findChild<LxColorPanel*>()->brightnessSlider()->isEnabled());
        for (const auto& choice : choices) {
            SCOPED_TRACE(choice.what);
            // Clearing the log makes last() reflect only this round's texts.
            app.statusTexts.clear();
            // Refusal is switched on only around the click and its delivery, and off again before
            // the next choice, so that choice is accepted; the UVC row has no function and relies
            // on the camera refusing DC light.
            if (row.refuse)
                row.refuse(true);
            light->click();
            deliver();
            if (row.refuse)
                row.refuse(false);
            ASSERT_FALSE(app.statusTexts.isEmpty());
            ASSERT_EQ(app.statusTexts.last(), refusal);
            EXPECT_FALSE(light->isChecked());

            choice.choose();
            deliver();
            // On failure, every status text of the round is printed, joined by '|'.
            EXPECT_TRUE(app.statusTexts.last().isEmpty()) << app.statusTexts.join('|').toStdString();
        }
        // Closing the camera lets the next row open its own.
        host()->closeDevice();
    }
}

}  // namespace
