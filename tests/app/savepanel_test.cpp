// The save page: its fields follow the rules of the shown kind, its edits
// reach the rules, and its example label follows them, with a fixed clock.
#include "base/clock.h"
#include "base/folderdialog.h"
#include "app/lxsavepanel.h"
#include "tests/base/idtexts.h"
#include "testenv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 3 March 2025, 14:05:09 local time.
const QDateTime kMoment(QDate(2025, 3, 3), QTime(14, 5, 9));

// Every test runs against a clock pinned to kMoment, so date-based names are fixed; TearDown
// unpins the clock and clears any folder-dialog answer a test installed, so later tests do not
// inherit either.
class SavePanelTest : public ::testing::Test {
protected:
    void SetUp() override { setClock([] { return kMoment; }); }
    void TearDown() override
    {
        setClock(nullptr);
        setFolderAnswer(nullptr);
    }

    // Only the image fields are filled, with the test's own folder as the image folder; every
    // video field keeps the SSParam default.
    SSParam imageRules(int subPath, const QString& prefix, int rules, int type) const
    {
        SSParam p;
        p.imagePath = dir.path();
        p.imageSubPath = subPath;
        p.imagePrefix = prefix;
        p.imageRules = rules;
        p.imageType = type;
        return p;
    }

    // Looks a widget up by object name; a missing one is reported as a failure naming it, and the
    // null pointer is still returned.
    template <typename T>
    static T* child(const QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    IdTexts texts{{"ids_quicksave", "ids_record", "ids_nameformatnnnn", "ids_none", "ids_date"}};
    // QTemporaryDir fills in the XXXXXX, so each test gets a fresh, empty folder under the scratch
    // directory.
    QTemporaryDir dir{testenv::scratchDir() + "/save-XXXXXX"};
};

TEST_F(SavePanelTest, ExampleLabelFollowsTheShownRules)
{
    LxSavePanel panel(true);
    auto* label = child<QLabel>(panel, "exampleLabel");
    // Before setParams the label still shows a four-digit counter name with the png type.
    EXPECT_EQ(label->text(), "0001.png") << "before any rules are set";

    // Worked example: subfolder choice 1 adds 250303 for 3 March 2025, and rules 0 put prefix IMG
    // before 250303140509 from 14:05:09; type 1 gives png.
    panel.setParams(imageRules(1, "IMG", 0, 1));
    EXPECT_EQ(label->text(), dir.path() + "/250303/IMG250303140509.png");
    // Rules index 4 swaps the time stamp for a four-digit counter, so the same prefix now yields
    // IMG0001.
    child<QComboBox>(panel, "rulesCombo")->setCurrentIndex(4);
    EXPECT_EQ(label->text(), dir.path() + "/250303/IMG0001.png");
    child<QLineEdit>(panel, "prefixEdit")->setText(QString());
    EXPECT_EQ(label->text(), dir.path() + "/250303/0001.png");
    EXPECT_EQ(panel.getParams().imagePrefix, QString());
    // Each getFileName call takes a counter value: this one takes 0001, and the bare call below
    // takes 0002.
    EXPECT_EQ(panel.rules().getFileName(false), dir.path() + "/250303/0001.png") << "names follow the edits";
    panel.rules().getFileName(false);

    // The dialogs hand the page its rules each time they open.
    panel.setParams(panel.getParams());
    // Reloading the same rules keeps the counter where the two calls left it, so the label shows
    // 0003 and not 0001.
    EXPECT_EQ(label->text(), dir.path() + "/250303/0003.png") << "the name the next save takes";
}

TEST_F(SavePanelTest, KindChoiceEditsOneKindAndPassesTheOtherThrough)
{
    LxSavePanel panel(true);
    SSParam p = imageRules(1, "IMG", 4, 3);
    p.videoPath = "/videos";
    p.videoSubPath = 2;
    p.videoPrefix = "VID";
    p.videoRules = 0;
    p.videoType = 0;
    panel.setParams(p);

    auto* path = child<QLineEdit>(panel, "pathEdit");
    auto* prefix = child<QLineEdit>(panel, "prefixEdit");
    auto* sub = child<QComboBox>(panel, "subPathCombo");
    auto* rules = child<QComboBox>(panel, "rulesCombo");
    auto* type = child<QComboBox>(panel, "typeCombo");
    EXPECT_FALSE(path->isEnabled()) << "the folder changes only through browsing";
    // Image type 3 is fits, the last of four image types; the video kind has only mp4, so its
    // combo is disabled.
    EXPECT_EQ(type->count(), 4);
    EXPECT_EQ(type->currentText(), "fits");
    EXPECT_TRUE(type->isEnabled());

    child<QRadioButton>(panel, "videoBtn")->click();
    EXPECT_FALSE(child<QRadioButton>(panel, "imageBtn")->isChecked());
    EXPECT_EQ(path->text(), "/videos");
    EXPECT_EQ(prefix->text(), "VID");
    EXPECT_EQ(sub->currentIndex(), 2);
    EXPECT_EQ(rules->currentIndex(), 0);
    EXPECT_EQ(type->count(), 1);
    EXPECT_EQ(type->currentText(), "mp4");
    EXPECT_FALSE(type->isEnabled());

    // Edits made while the video kind is shown land in the video fields and stay there after
    // switching back, as getParams shows below.
    prefix->setText("CLIP");
    rules->setCurrentIndex(3);
    child<QRadioButton>(panel, "imageBtn")->click();
    EXPECT_EQ(prefix->text(), "IMG");
    EXPECT_EQ(type->currentText(), "fits");

    const SSParam got = panel.getParams();
    EXPECT_EQ(got.videoPrefix, "CLIP");
    EXPECT_EQ(got.videoRules, 3);
    EXPECT_EQ(got.videoType, 0);
    EXPECT_EQ(got.imagePrefix, "IMG");
    EXPECT_EQ(got.imageSubPath, 1);
    EXPECT_EQ(got.imageRules, 4);
    EXPECT_EQ(got.imageType, 3);
}

TEST_F(SavePanelTest, PanelsWithoutKindChoiceUseTheImageRules)
{
    LxSavePanel panel(false);
    // Built without a kind choice, the panel has no radio buttons, edits only the image fields and
    // passes videoPrefix through.
    EXPECT_EQ(panel.findChild<QRadioButton*>(), nullptr);
    SSParam p = imageRules(0, "IMG", 4, 1);
    p.videoPrefix = "VID";
    panel.setParams(p);
    EXPECT_EQ(child<QLineEdit>(panel, "prefixEdit")->text(), "IMG");
    child<QComboBox>(panel, "typeCombo")->setCurrentIndex(2);
    EXPECT_EQ(panel.getParams().imageType, 2);
    EXPECT_EQ(panel.getParams().videoPrefix, "VID");
}

TEST_F(SavePanelTest, BrowseStartsInTheFieldOrTheKindsStandardFolder)
{
    QStringList starts;
    QString answer;
    // This stub replaces the folder dialog: it records the start folder and returns answer, where
    // an empty answer counts as cancelling.
    setFolderAnswer([&](const QString& start) {
        starts << start;
        return answer;
    });
    LxSavePanel panel(true);
    SSParam p = imageRules(0, "IMG", 4, 0);
    // An empty video folder makes the video browse start in the standard movies folder.
    p.videoPath = QString();
    panel.setParams(p);
    auto* browse = child<QPushButton>(panel, "browseBtn");

    answer = QString();  // cancelled: nothing changes
    browse->click();
    EXPECT_EQ(panel.getParams().imagePath, dir.path());

    answer = dir.filePath("shots");
    browse->click();
    EXPECT_EQ(panel.getParams().imagePath, dir.filePath("shots"));
    EXPECT_EQ(child<QLineEdit>(panel, "pathEdit")->text(), dir.filePath("shots"));
    EXPECT_EQ(panel.getParams().videoPath, QString());

    child<QRadioButton>(panel, "videoBtn")->click();
    answer = dir.filePath("clips");
    browse->click();
    EXPECT_EQ(panel.getParams().videoPath, dir.filePath("clips"));
    EXPECT_EQ(panel.getParams().imagePath, dir.filePath("shots"));

    // Three browses: the first two start in dir.path() because the first was cancelled, and the
    // third starts in the movies folder.
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts.at(0), dir.path());
    EXPECT_EQ(starts.at(1), dir.path());
    EXPECT_EQ(starts.at(2), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
        << "an empty field starts in the movies folder for videos";
}

}  // namespace
