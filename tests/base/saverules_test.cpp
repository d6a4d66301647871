// The save rules against a fixed clock and a scratch folder: names from the
// naming rules, sub-folders and suffixes, the running counter, the "(n)"
// numbers against names already taken, and the example of the save page.
#include "base/clock.h"
#include "base/saverules.h"
#include "logcapture.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// 3 March 2025, 14:05:09 local time.
const QDateTime kMoment(QDate(2025, 3, 3), QTime(14, 5, 9));

// Every name is built from the fixed moment 250303140509 (yyMMddhhmmss). TearDown hands the clock
// back, so later tests see the real time.
class SaveRulesTest : public ::testing::Test {
protected:
    void SetUp() override { setClock([] { return kMoment; }); }
    void TearDown() override { setClock(nullptr); }

    // Rules of one kind in the scratch folder; the other kind keeps its defaults.
    SaveRules rulesOf(bool video, int subPath, const QString& prefix, int rules, int type,
                      const QString& path = QString()) const
    {
        SaveRules r;
        // A null path means the scratch folder. Only the kind named by video is set on the rules.
        r.setKind(video, {path.isNull() ? dir.path() : path, subPath, prefix, rules, type});
        return r;
    }

    // Makes a file, or a folder for a path ending in "/".
    static void makeExisting(const QString& path)
    {
        // A trailing slash makes a folder, so a name can be taken by a folder as well as by a
        // file.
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
        // A path outside the scratch folder keeps a "<" prefix, so a mismatch shows the whole path
        // instead of a cut one.
        return path.startsWith(dir.path() + "/") ? path.mid(dir.path().size() + 1) : QStringLiteral("<") + path;
    }

    // The XXXXXX is filled in by QTemporaryDir, and the folder is removed with the fixture.
    QTemporaryDir dir{testenv::scratchDir() + "/save-XXXXXX"};
};

TEST_F(SaveRulesTest, NamesFromRulesDatesAndExistingFiles)
{
    // Rules 0 to 3 are date forms (two- or four-digit year, plain or dashed), 4 is the counter,
    // and anything else names nothing. Types 0 to 3 give jpg, png, tif and fits, falling back to
    // jpg. Sub-paths 1 and 2 give yyMMdd or yy/MM/dd folders. For video, type 0 is mp4 and every
    // other type is ser.
    const struct {
        const char* what;
        bool video;
        int subPath;
        const char* prefix;
        int rules;
        int type;
        std::vector<const char*> existing;  // made before the first name
        std::vector<const char*> names;     // successive names; each is saved before the next is asked
    } cases[] = {
        {"counter", false, 0, "IMG", 4, 0, {}, {"IMG0001.jpg", "IMG0002.jpg"}},
        {"counter after a restart meets old files", false, 0, "IMG", 4, 0, {"IMG0001.jpg", "IMG0001(1).jpg"},
         {"IMG0001(2).jpg", "IMG0002.jpg"}},
        {"a folder of that name counts as taken", false, 0, "IMG", 4, 0, {"IMG0001.jpg/"}, {"IMG0001(1).jpg"}},
        {"two pictures in one second", false, 0, "", 0, 0, {}, {"250303140509.jpg", "250303140509(1).jpg"}},
        {"four-digit year", false, 0, "", 1, 1, {}, {"20250303140509.png"}},
        {"dashed", false, 0, "P-", 2, 2, {}, {"P-25-03-03-14-05-09.tif"}},
        {"dashed, four-digit year", false, 0, "", 3, 3, {}, {"2025-03-03-14-05-09.fits"}},
        {"dated folder", false, 1, "IMG", 4, 0, {}, {"250303/IMG0001.jpg"}},
        {"year/month/day folders, two-digit year", false, 2, "", 0, 0, {}, {"25/03/03/250303140509.jpg"}},
        {"sub-folder rule beyond the list", false, 7, "IMG", 4, 0, {}, {"IMG0001.jpg"}},
        {"naming rule beyond the list", false, 0, "IMG", 9, 0, {}, {"IMG.jpg", "IMG(1).jpg"}},
        {"file type beyond the list", false, 0, "IMG", 4, 7, {}, {"IMG0001.jpg"}},
        {"video mp4", true, 0, "V", 4, 0, {}, {"V0001.mp4", "V0002.mp4"}},
        {"video of any other type", true, 0, "V", 4, 3, {}, {"V0001.ser"}},
        {"video taken", true, 1, "V", 0, 0, {"250303/V250303140509.mp4"}, {"250303/V250303140509(1).mp4"}},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder and rules object, so neither files nor counts carry over
        // between cases.
        QTemporaryDir caseDir(dir.path() + "/case-XXXXXX");
        SaveRules rules = rulesOf(c.video, c.subPath, c.prefix, c.rules, c.type, caseDir.path());
        for (const char* name : c.existing)
            makeExisting(caseDir.path() + "/" + name);
        for (const char* expected : c.names) {
            const QString name = rules.getFileName(c.video);
            EXPECT_EQ(name, caseDir.path() + "/" + expected) << c.what;
            QFile saved(name);
            // Creating the file checks that any dated folder exists. It also takes the name, which
            // is why the second name in one second gets "(1)".
            EXPECT_TRUE(saved.open(QIODevice::WriteOnly)) << c.what << ": the folder was made";
        }
    }
}

TEST_F(SaveRulesTest, OneCounterForBothKindsUntilReset)
{
    SaveRules rules = rulesOf(false, 0, "IMG", 4, 0);
    // Both kinds are set on the same object, so they draw on one counter.
    rules.setKind(true, {dir.path(), 0, "VID", 4, 0});
    const struct {
        bool reset;  // before the name
        bool video;
        const char* expected;
    } steps[] = {
        {false, false, "IMG0001.jpg"},
        {false, true, "VID0002.mp4"},
        {false, false, "IMG0003.jpg"},
        {true, false, "IMG0001(1).jpg"},  // counting again from the first number meets the old file
        {false, true, "VID0002(1).mp4"},
    };
    for (const auto& s : steps) {
        if (s.reset)
            rules.resetCounter();
        const QString name = rules.getFileName(s.video);
        EXPECT_EQ(relative(name), s.expected);
        // The file is left on disk so that the count restarted from 1 meets it. The next video at
        // 2 meets VID0002.mp4 in the same way.
        QFile(name).open(QIODevice::WriteOnly);
    }

    // A new rules object starts again at 1. The NEW prefix keeps its name from meeting the files
    // above.
    SaveRules other = rulesOf(false, 0, "NEW", 4, 0);
    EXPECT_EQ(relative(other.getFileName(false)), "NEW0001.jpg") << "every rules object counts on its own";
}

TEST_F(SaveRulesTest, CounterGrowsPastFourDigits)
{
    SaveRules rules = rulesOf(false, 0, "", 4, 0);
    // 9998 names are asked for but none is saved, so no "(n)" suffix appears.
    for (int i = 1; i < 9999; ++i)
        rules.getFileName(false);
    EXPECT_EQ(relative(rules.getFileName(false)), "9999.jpg");
    // Past 9999 the number keeps all five digits instead of wrapping or being cut.
    EXPECT_EQ(relative(rules.getFileName(false)), "10000.jpg");
}

TEST_F(SaveRulesTest, FolderThatCannotBeMadeGivesNoNameAndKeepsTheCounter)
{
    makeExisting(dir.filePath("blocker"));
    // The dated sub-folder would have to go under blocker/, which is a file, so making it fails
    // with ENOTDIR.
    SaveRules rules = rulesOf(false, 1, "IMG", 4, 0, dir.filePath("blocker"));  // a file: no folder under it
    {
        LogCapture log("kelvrix.base");
        EXPECT_EQ(rules.getFileName(false), QString());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].endsWith(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << "the system's reason";
    }
    // The failed attempt must leave the blocker as a file, not replace it with a folder.
    EXPECT_FALSE(QFileInfo(dir.filePath("blocker")).isDir());
    rules.setKind(false, {QString(), 1, "IMG", 4, 0});  // no base folder: never the file-system root
    EXPECT_EQ(rules.getFileName(false), QString());

    rules.setKind(false, {dir.path(), 1, "IMG", 4, 0});
    // The two failed calls did not advance the counter, so the first name that works is still
    // number 1.
    EXPECT_EQ(relative(rules.getFileName(false)), "250303/IMG0001.jpg");
}

TEST_F(SaveRulesTest, ExampleShowsTheNameWithoutCountingOrMakingFolders)
{
    const struct {
        bool video;
        int subPath;
        const char* prefix;
        int rules;
        int type;
        const char* expected;
    } cases[] = {
        {false, 1, "IMG", 0, 1, "/250303/IMG250303140509.png"},
        {false, 2, "", 3, 3, "/25/03/03/2025-03-03-14-05-09.fits"},
        {false, 0, "IMG", 4, 0, "/IMG0001.jpg"},
        {false, 0, "", 9, 7, "/.jpg"},  // a rule beyond the list names nothing
        {true, 0, "V", 2, 0, "/V25-03-03-14-05-09.mp4"},
        {true, 0, "V", 4, 1, "/V0001.ser"},
    };
    for (const auto& c : cases) {
        SaveRules rules = rulesOf(c.video, c.subPath, c.prefix, c.rules, c.type);
        // Asking twice checks that exampleName does not count.
        rules.exampleName(c.video);  // a second look still shows the first number
        EXPECT_EQ(rules.exampleName(c.video), dir.path() + c.expected);
    }
    // Although cases with sub-path 1 and 2 name dated folders, none of them is created.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SaveRulesTest, ExampleIsTheNameTheNextSaveTakes)
{
    SaveRules rules = rulesOf(false, 0, "IMG", 4, 0);
    rules.getFileName(false);
    // Neither name is saved, so the counter stands at 3 with nothing on disk.
    rules.getFileName(false);
    EXPECT_EQ(relative(rules.exampleName(false)), "IMG0003.jpg") << "the counter after two saves";
    makeExisting(dir.filePath("IMG0003.jpg"));
    const QString example = rules.exampleName(false);
    EXPECT_EQ(relative(example), "IMG0003(1).jpg") << "a name already taken";
    // getFileName resolves a taken name exactly as the example showed it.
    EXPECT_EQ(rules.getFileName(false), example);

    // A video through the same rules counts on; a date rule shows no counter
    // and a save under it does not advance the count.
    rules.setKind(true, {dir.path(), 0, "V", 4, 0});
    // V0004: the save of IMG0003(1) advanced the shared count to 4.
    EXPECT_EQ(relative(rules.exampleName(true)), "V0004.mp4");
    rules.setKind(false, {dir.path(), 0, "D", 1, 1});
    EXPECT_EQ(relative(rules.exampleName(false)), "D20250303140509.png");
    // A save under a date rule leaves the count at 4.
    rules.getFileName(false);
    EXPECT_EQ(relative(rules.exampleName(true)), "V0004.mp4");
}

// Unlike getFileName, whose first taken name gets "(1)", renumberIfTaken starts its numbers at
// "(0)".
TEST_F(SaveRulesTest, NameTakenSinceItWasMadeIsNumberedFromZero)
{
    const struct {
        std::vector<const char*> existing;
        const char* name;
        const char* expected;
    } cases[] = {
        {{}, "t0001.png", "t0001.png"},
        {{"t0001.png"}, "t0001.png", "t0001(0).png"},
        {{"t0001.png", "t0001(0).png", "t0001(1).png"}, "t0001.png", "t0001(2).png"},
        {{"a.b.fits"}, "a.b.fits", "a.b(0).fits"},
    };
    for (const auto& c : cases) {
        QTemporaryDir caseDir(dir.path() + "/case-XXXXXX");
        for (const char* name : c.existing)
            makeExisting(caseDir.path() + "/" + name);
        // For a.b.fits, the number goes before the last suffix only, giving a.b(0).fits.
        EXPECT_EQ(SaveRules::renumberIfTaken(caseDir.path() + "/" + c.name), caseDir.path() + "/" + c.expected)
            << c.name;
    }
}

}  // namespace
