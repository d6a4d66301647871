// The options dialog: page choice, the language page, and the way its pages
// carry the main window's settings in and out, through a restart.
#include "base/globals.h"
#include "app/lxlangpanel.h"
#include "app/lxsavepanel.h"
#include "app/lxsetdlg.h"
#include "app/mainsettings.h"
#include "base/settings.h"
#include "tests/base/idtexts.h"
#include "measuretools/lxcalibmanagerpanel.h"
#include "measuretools/lxoptionpanel.h"
#include "measuretools/lxshapesetpanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Fixes the language count at 19, the number of buttons the language test expects, and clears the
// settings store, so loadSettings yields defaults and the restart test reads only what it saved.
class SetDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_langcnt = 19;
        SettingsStore().clear();
    }

    // Matches the button's whole visible text, native name in parentheses included; when nothing
    // matches it adds a failure naming the text and returns null.
    static QRadioButton* languageButton(const LxSetDlg& dlg, const char* name)
    {
        for (QRadioButton* b : dlg.langPanel()->findChildren<QRadioButton*>()) {
            if (b->text() == QString::fromUtf8(name))
                return b;
        }
        ADD_FAILURE() << "no language button " << name;
        return nullptr;
    }

    static QLineEdit* prefixField(const LxSetDlg& dlg)
    {
        return dlg.savePanel()->findChild<QLineEdit*>("prefixEdit");
    }

    IdTexts texts{{"ids_save", "ids_misclang", "ids_measurelist", "ids_object", "ids_beilv", "ids_ok", "ids_cancel",
                   "ids_option"}};
};

// The button group's ids follow the tab order: button 0 is the save page and button 3 the shape
// page.
TEST_F(SetDlgTest, ChosenPageStaysForTheNextOpening)
{
    LxSetDlg dlg;
    auto* group = dlg.findChild<QButtonGroup*>();
    auto* stack = dlg.findChild<QTabWidget*>();
    ASSERT_TRUE(group && stack);
    EXPECT_EQ(group->button(0)->text(), IdTexts::of("ids_save"));
    EXPECT_EQ(group->button(4)->text(), IdTexts::of("ids_beilv"));
    EXPECT_EQ(stack->currentWidget(), dlg.savePanel());

    group->button(3)->click();
    EXPECT_EQ(stack->currentWidget(), dlg.shapePanel());
    // loadPages refills the pages but does not move the tab, so after it the dialog still shows
    // page 3 with its button checked.
    MainSettings s;
    s.loadSettings();
    dlg.loadPages(s);
    EXPECT_EQ(stack->currentIndex(), 3);
    EXPECT_TRUE(group->button(3)->isChecked());
    EXPECT_FALSE(group->button(0)->isChecked());

    EXPECT_GE(dlg.width(), 640);
    EXPECT_GE(dlg.height(), 480);
    // A fixed size of at least 640 by 480, so minimum and maximum size are equal.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "the dialog cannot be resized";
    EXPECT_EQ(dlg.windowTitle(), IdTexts::of("ids_option")) << "its own title, not the program's name";
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(SetDlgTest, LanguageCodesMatchExactly)
{
    LxLangPanel page;
    EXPECT_EQ(page.findChildren<QRadioButton*>().size(), 19);
    EXPECT_EQ(page.getLanguage(), QString()) << "nothing checked at first";
    // The match is exact: a code differing only in case checks no button, so getLanguage stays
    // empty.
    page.setLanguage("PTBR");
    EXPECT_EQ(page.getLanguage(), QString()) << "letter case counts";
    page.setLanguage("ptbr");
    EXPECT_EQ(page.getLanguage(), "ptbr");
    // Neither the case-mismatched code nor the unknown one unchecks the current button, so ptbr
    // stays chosen.
    page.setLanguage("PTBR");
    page.setLanguage("xx");
    EXPECT_EQ(page.getLanguage(), "ptbr") << "an unknown code keeps the last choice";
    page.setLanguage("uk");
    EXPECT_EQ(page.getLanguage(), "uk");
}

// Every name shows whole, in a font as large as a user may choose: no button is
// squeezed below what its text needs, glyphs of a fall-back font included.
TEST_F(SetDlgTest, LanguagePageShowsEveryNameWhole)
{
    // The whole check runs at 9 and 16 points. A new dialog is built after each font change, so it
    // is laid out with that font. Button 1 opens the language page, and processEvents lets the
    // layouts settle before anything is measured.
    for (int points : {9, 16}) {
        QFont font = QApplication::font();
        const QFont before = font;
        font.setPointSize(points);
        QApplication::setFont(font);
        LxSetDlg dlg;
        dlg.findChild<QButtonGroup*>()->button(1)->click();
        dlg.show();
        QApplication::processEvents();
        for (QRadioButton* b : dlg.langPanel()->findChildren<QRadioButton*>()) {
            // Each button must be at least its size hint, taller than the ink of its text, and
            // wholly inside the dialog.
            const QRect ink = b->fontMetrics().boundingRect(b->text());
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " at " << points;
            EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString() << " at " << points;
            EXPECT_GT(b->height(), ink.height()) << b->text().toStdString() << " at " << points;
            EXPECT_TRUE(dlg.rect().contains(QRect(b->mapTo(&dlg, QPoint()), b->size())))
                << b->text().toStdString() << " at " << points;
        }
        // QApplication::setFont affects every widget created later in the process, so the earlier
        // font is put back after each round.
        QApplication::setFont(before);
    }
}

TEST_F(SetDlgTest, LanguageNoteNamesTheProgramTwiceAndFillsNothingElse)
{
    // The first two %s take the program's name. The %d, the %n and the third %s stay as literal
    // text, as the expected label shows.
    texts.table().insert("ids_miscte", "%s speaks; restart %s. %d %n %s", false);
    LxLangPanel page;
    QStringList labels;
    for (QLabel* l : page.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Kelvrix speaks; restart Kelvrix. %d %n %s")) << labels.join(" | ").toStdString();
}

TEST_F(SetDlgTest, AcceptedChangesReachTheSettingsAndSurviveARestart)
{
    // Starts from defaults, since SetUp cleared the store, and then sets the values the pages are
    // expected to show.
    MainSettings before;
    before.loadSettings();
    before.m_saveParam.imagePath = "/pictures";
    before.m_saveParam.imagePrefix = "IMG";
    before.m_language = "de";
    before.m_calibrations = {{"10X", 2.5e6, 2}};

    LxSetDlg dlg;
    dlg.loadPages(before);
    EXPECT_EQ(prefixField(dlg)->text(), "IMG");
    EXPECT_EQ(dlg.langPanel()->getLanguage(), "de");

    // The user's edits on every page.
    prefixField(dlg)->setText("SHOT");
    dlg.savePanel()->findChild<QRadioButton*>("videoBtn")->click();
    dlg.savePanel()->findChild<QComboBox*>("rulesCombo")->setCurrentIndex(1);
    languageButton(dlg, "French (Français)")->click();
    // Item 18 is the last of the 19 measure entries, so its unchecked state appears as the last of
    // m_measureStates.
    dlg.optionPanel()->findChild<QListWidget*>()->item(18)->setCheckState(Qt::Unchecked);
    // The shape and calibration pages are edited through their public members rather than through
    // widgets.
    dlg.shapePanel()->m_props[3].lineWidth = 4;
    dlg.calibPanel()->m_calibrations.append({"40X", 1e7, 3});

    // Starting from a copy of before shows that takePages overwrites only what the pages hold: the
    // image folder, which no page edits, survives.
    MainSettings after = before;
    dlg.takePages(after);
    after.saveSettings();
    // A fresh object loading from the store stands for the program after a restart.
    MainSettings restarted;
    restarted.loadSettings();

    EXPECT_EQ(restarted.m_saveParam.imagePath, "/pictures");
    // The prefix was edited before the video kind was chosen, so it stays in the image fields; the
    // rules edit made after the switch lands in videoRules.
    EXPECT_EQ(restarted.m_saveParam.imagePrefix, "SHOT");
    EXPECT_EQ(restarted.m_saveParam.videoRules, 1);
    EXPECT_EQ(restarted.m_saveParam.imageRules, before.m_saveParam.imageRules);
    EXPECT_EQ(restarted.m_language, "fr");
    ASSERT_EQ(restarted.m_measureStates.size(), 19);
    EXPECT_FALSE(restarted.m_measureStates.last());
    EXPECT_TRUE(restarted.m_measureStates.first());
    EXPECT_EQ(restarted.m_shapeProps.at(3).lineWidth, 4);
    ASSERT_EQ(restarted.m_calibrations.size(), 2);
    EXPECT_EQ(restarted.m_calibrations.at(1).name, "40X");
}

TEST_F(SetDlgTest, CancelledEditsAreShownNoMoreAtTheNextOpening)
{
    MainSettings s;
    s.loadSettings();
    s.m_saveParam.imagePrefix = "IMG";
    s.m_language = "de";

    LxSetDlg dlg;
    dlg.loadPages(s);
    prefixField(dlg)->setText("SHOT");
    languageButton(dlg, "Thai (ไทย)")->click();
    dlg.calibPanel()->m_calibrations.clear();
    dlg.reject();  // nothing is taken back

    // Loading the unchanged settings again refills every page from them, so the cancelled edits
    // disappear.
    dlg.loadPages(s);
    EXPECT_EQ(prefixField(dlg)->text(), "IMG");
    EXPECT_EQ(dlg.langPanel()->getLanguage(), "de");
    EXPECT_EQ(dlg.calibPanel()->m_calibrations.size(), s.m_calibrations.size());
}

}  // namespace
