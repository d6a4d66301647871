// The save rules: names from the naming rules, sub-folders, suffixes and the
// "(n)" counter against existing files, with a fixed clock; and the panel
// that edits the rules of one kind at a time.
#include "base/clock.h"
#include "base/folderdialog.h"
#include "app/lxsavepanel.h"
#include "tests/base/idtexts.h"
#include "testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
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

class SavePanelTest : public ::testing::Test {
protected:
    void SetUp() override { setClock([] { return kMoment; }); }
    void TearDown() override
    {
        setClock(nullptr);
        setFolderAnswer(nullptr);
    }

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

    // Makes a file, or a folder for a path ending in "/".
    static void makeExisting(const QString& path)
    {
        if (path.endsWith('/')) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }

    // The name relative to the scratch folder.
    QString relative(const QString& path) const
    {
        return path.startsWith(dir.path() + "/") ? path.mid(dir.path().size() + 1) : QStringLiteral("<") + path;
    }

    template <typename T>
    static T* child(const QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    IdTexts texts{{"ids_quicksave", "ids_record", "ids_nameformatnnnn", "ids_none", "ids_date"}};
    QTemporaryDir dir{testenv::scratchDir() + "/save-XXXXXX"};
};

struct NameCase {
    const char* what;
    int subPath;
    const char* prefix;
    int rules;
    int type;
    std::vector<const char*> existing;  // made before the first name
    std::vector<const char*> names;     // successive names; each is saved before the next is asked
};

TEST_F(SavePanelTest, NamesFromRulesDatesAndExistingFiles)
{
    const NameCase cases[] = {
        {"counter", 0, "IMG", 4, 0, {}, {"IMG0001.jpg", "IMG0002.jpg"}},
        {"counter after a restart meets old files", 0, "IMG", 4, 0, {"IMG0001.jpg", "IMG0001(1).jpg"},
         {"IMG0001(2).jpg", "IMG0002.jpg"}},
        {"a folder of that name counts as taken", 0, "IMG", 4, 0, {"IMG0001.jpg/"}, {"IMG0001(1).jpg"}},
        {"two pictures in one second", 0, "", 0, 0, {}, {"250303140509.jpg", "250303140509(1).jpg"}},
        {"four-digit year", 0, "", 1, 1, {}, {"20250303140509.png"}},
        {"dashed", 0, "P-", 2, 2, {}, {"P-25-03-03-14-05-09.tif"}},
        {"dashed, four-digit year", 0, "", 3, 3, {}, {"2025-03-03-14-05-09.fits"}},
        {"dated folder", 1, "IMG", 4, 0, {}, {"250303/IMG0001.jpg"}},
        {"year/month/day folders, two-digit year", 2, "", 0, 0, {}, {"25/03/03/250303140509.jpg"}},
        {"sub-folder rule beyond the list", 7, "IMG", 4, 0, {}, {"IMG0001.jpg"}},
        {"naming rule beyond the list", 0, "IMG", 9, 0, {}, {"IMG.jpg", "IMG(1).jpg"}},
        {"file type beyond the list", 0, "IMG", 4, 7, {}, {"IMG0001.jpg"}},
    };
    for (const NameCase& c : cases) {
        QTemporaryDir caseDir(dir.path() + "/case-XXXXXX");
        LxSavePanel panel(true);
        SSParam p = imageRules(c.subPath, c.prefix, c.rules, c.type);
        p.imagePath = caseDir.path();
        panel.setParams(p);
        for (const char* name : c.existing)
            makeExisting(caseDir.path() + "/" + name);
        for (const char* expected : c.names) {
            const QString name = panel.getFileName(false);
            EXPECT_EQ(name, caseDir.path() + "/" + expected) << c.what;
            QFile saved(name);
            EXPECT_TRUE(saved.open(QIODevice::WriteOnly)) << c.what << ": the folder was made";
        }
    }
}

TEST_F(SavePanelTest, VideoSuffixes)
{
    LxSavePanel panel(true);
    SSParam p;
    p.videoPath = dir.path();
    p.videoPrefix = "V";
    p.videoRules = 4;
    p.videoType = 0;
    panel.setParams(p);
    EXPECT_EQ(relative(panel.getFileName(true)), "V0001.mp4");
    p.videoType = 3;
    panel.setParams(p);
    EXPECT_EQ(relative(panel.getFileName(true)), "V0002.ser");
}

TEST_F(SavePanelTest, ImagesAndVideosShareOneCounterPerPanel)
{
    LxSavePanel panel(true);
    SSParam p = imageRules(0, "IMG", 4, 0);
    p.videoPath = dir.path();
    p.videoPrefix = "VID";
    p.videoRules = 4;
    panel.setParams(p);
    EXPECT_EQ(relative(panel.getFileName(false)), "IMG0001.jpg");
    EXPECT_EQ(relative(panel.getFileName(true)), "VID0002.mp4");
    EXPECT_EQ(relative(panel.getFileName(false)), "IMG0003.jpg");

    LxSavePanel other(false);
    other.setParams(p);
    EXPECT_EQ(relative(other.getFileName(false)), "IMG0001.jpg") << "every panel counts on its own";
}

TEST_F(SavePanelTest, CounterGrowsPastFourDigits)
{
    LxSavePanel panel(false);
    panel.setParams(imageRules(0, "", 4, 0));
    for (int i = 1; i < 9999; ++i)
        panel.getFileName(false);
    EXPECT_EQ(relative(panel.getFileName(false)), "9999.jpg");
    EXPECT_EQ(relative(panel.getFileName(false)), "10000.jpg");
}

TEST_F(SavePanelTest, FolderThatCannotBeMadeGivesNoNameAndKeepsTheCounter)
{
    makeExisting(dir.filePath("blocker"));
    LxSavePanel panel(false);
    SSParam p = imageRules(1, "IMG", 4, 0);
    p.imagePath = dir.filePath("blocker");  // a file: no folder can be made under it
    panel.setParams(p);
    EXPECT_EQ(panel.getFileName(false), QString());
    EXPECT_FALSE(QFileInfo(dir.filePath("blocker")).isDir());
    p.imagePath = QString();  // no base folder: never the file-system root
    panel.setParams(p);
    EXPECT_EQ(panel.getFileName(false), QString());

    p.imagePath = dir.path();
    panel.setParams(p);
    EXPECT_EQ(relative(panel.getFileName(false)), "250303/IMG0001.jpg");
}

TEST_F(SavePanelTest, ExampleLabelFollowsTheShownRules)
{
    LxSavePanel panel(true);
    auto* label = child<QLabel>(panel, "exampleLabel");
    EXPECT_EQ(label->text(), "0001.png") << "before any rules are set";

    panel.setParams(imageRules(1, "IMG", 0, 1));
    EXPECT_EQ(label->text(), dir.path() + "/250303/IMG250303140509.png");
    child<QComboBox>(panel, "rulesCombo")->setCurrentIndex(4);
    EXPECT_EQ(label->text(), dir.path() + "/250303/IMG0001.png");
    child<QLineEdit>(panel, "prefixEdit")->setText(QString());
    EXPECT_EQ(label->text(), dir.path() + "/250303/0001.png");
    EXPECT_EQ(panel.getParams().imagePrefix, QString());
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
    setFolderAnswer([&](const QString& start) {
        starts << start;
        return answer;
    });
    LxSavePanel panel(true);
    SSParam p = imageRules(0, "IMG", 4, 0);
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

    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts.at(0), dir.path());
    EXPECT_EQ(starts.at(1), dir.path());
    EXPECT_EQ(starts.at(2), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
        << "an empty field starts in the movies folder for videos";
}

}  // namespace
