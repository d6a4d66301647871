// The settings store: single values with limits, and the main window's keys
// with their defaults, limits and round trips through a new store object.
#include "app/mainsettings.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "base/settingsfile.h"
#include "base/shapenames.h"
#include "testenv.h"
#include "tests/support/fifos.h"
#include "tests/support/logcapture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QWidget>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsStore().clear(); }

    static void store(const QString& key, const QVariant& value) { SettingsStore().setValue(key, value); }

    static MainSettings loaded()
    {
        MainSettings s;
        s.loadSettings();
        return s;
    }
};

struct ReadCase {
    const char* name;
    QVariant stored;  // invalid: key missing
    int64_t def, minimum, maximum, expected;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class CfgReadCases : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CfgReadCases, LimitsWhatItReads)
{
    const ReadCase& c = GetParam();
    if (c.stored.isValid())
        store(QStringLiteral("Cam/Gain"), c.stored);
    EXPECT_EQ(cfgRead("Cam", "Gain", c.def, c.minimum, c.maximum), c.expected) << c.name;
    const stParam param{c.def, c.minimum, c.maximum, true};
    EXPECT_EQ(cfgRead("Cam", "Gain", param), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, CfgReadCases,
    ::testing::Values(ReadCase{"missing key gives the default", QVariant(), 42, 0, 100, 42},
                      ReadCase{"missing key, default limited too", QVariant(), 500, 0, 100, 100},
                      ReadCase{"above the maximum", 5000, 0, 0, 100, 100},
                      ReadCase{"below the minimum", -3, 0, 0, 100, 0},
                      ReadCase{"inverted limits: the maximum wins", 7, 0, 10, 5, 5},
                      ReadCase{"text that is no number reads as 0", QStringLiteral("abc"), 9, -5, 5, 0},
                      ReadCase{"64-bit values", QVariant::fromValue<qlonglong>(5000000000LL), 0,
                               0, 9000000000LL, 5000000000LL}));

TEST_F(SettingsTest, CfgWriteRoundTripsUnderItsGroup)
{
    cfgWrite("PanelStatus", "1", 1);
    cfgWrite("Camera A", "Gain", -20000000000LL);
    EXPECT_EQ(cfgRead("PanelStatus", "1", 0, 0, 1), 1);
    EXPECT_EQ(cfgRead("Camera A", "Gain", 0, INT64_MIN, INT64_MAX), -20000000000LL);
    EXPECT_EQ(cfgRead("Camera B", "Gain", 3, 0, 10), 3);
}

TEST_F(SettingsTest, FirstStartDefaults)
{
    const MainSettings s = loaded();
    EXPECT_EQ(s.m_workDir, QDir::homePath());
    EXPECT_EQ(s.m_triggerShowMode, TRIGGER_SHOW_LIVE);
    EXPECT_EQ(s.m_calibrationIndex, 1);
    EXPECT_TRUE(s.m_withLayer);
    EXPECT_EQ(s.m_panelWidth, 360);
    EXPECT_EQ(s.m_saveParam.imagePath, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_EQ(s.m_saveParam.videoPath, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    EXPECT_EQ(s.m_saveParam.imageRules, 4);
    EXPECT_EQ(s.m_saveParam.videoRules, 4);
    EXPECT_EQ(s.m_saveParam.imageType + s.m_saveParam.videoType + s.m_saveParam.imageSubPath
                  + s.m_saveParam.videoSubPath, 0);
    EXPECT_TRUE(s.m_saveParam.imagePrefix.isEmpty() && s.m_saveParam.videoPrefix.isEmpty());
    EXPECT_EQ(s.m_language, languageCodeFor(QLocale::system()));
    EXPECT_EQ(s.m_measureStates, QList<bool>() << QVector<bool>(19, true).toList());
    ASSERT_EQ(s.m_shapeProps.size(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(s.m_shapeProps[i].type, i);
        EXPECT_TRUE(s.m_shapeProps[i].name.isEmpty());
        EXPECT_EQ(s.m_shapeProps[i].lineWidth, 0);
        EXPECT_EQ(s.m_shapeProps[i].lineStyle, 0);
        EXPECT_EQ(s.m_shapeProps[i].lineColor, getDefColor(static_cast<eShapeType>(i)));
    }
    EXPECT_TRUE(s.m_calibrations.isEmpty());
}

TEST_F(SettingsTest, PanelWidthIsLimited)
{
    const std::pair<QVariant, int> cases[] = {{200, 360}, {900, 640}, {500, 500}, {QStringLiteral("wide"), 360}};
    for (const auto& c : cases) {
        store(QStringLiteral("PanelWidth"), c.first);
        EXPECT_EQ(loaded().m_panelWidth, c.second) << c.first.toString().toStdString();
    }
}

// The stored language names the language file: only the program's own codes
// are taken, anything else gives the language of the system and is logged
// (an empty or missing one is the first start's and is not).
TEST_F(SettingsTest, TheStoredLanguageIsOneOfTheProgramsOwn)
{
    const QString system = languageCodeFor(QLocale::system());
    struct Case {
        const char* name;
        QVariant stored;  // invalid: key missing
        QString expected;
        bool logged;
    };
    const Case cases[] = {
        {"a code of the program", QStringLiteral("ptbr"), QStringLiteral("ptbr"), false},
        {"another letter case", QStringLiteral("PTBR"), system, true},
        {"a path to a FIFO", QStringLiteral("../../../../tmp/x/langfifo"), system, true},
        {"an unknown code", QStringLiteral("xx"), system, true},
        {"a code with the file's ending", QStringLiteral("de.xml"), system, true},
        {"a list", QStringList{QStringLiteral("de"), QStringLiteral("fr")}, system, true},
        {"empty", QString(), system, false},
        {"missing", QVariant(), system, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore().remove(QStringLiteral("SettingLang"));
        if (c.stored.isValid())
            store(QStringLiteral("SettingLang"), c.stored);
        LogCapture log("kelvrix.app");
        EXPECT_EQ(loaded().m_language, c.expected);
        EXPECT_EQ(log.with(QStringLiteral("SettingLang")).size(), c.logged ? 1 : 0);
    }
}

TEST(LanguageCode, FollowsTheSystemLocale)
{
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR", "ptbr"}, {"pt_PT", "pt"},  {"zh_TW", "hant"}, {"zh_HK", "hant"}, {"zh_MO", "hant"},
        {"zh_CN", "hans"}, {"zh_SG", "hans"}, {"nl_NL", "en"},  {"de_AT", "de"},  {"bg_BG", "bg"},
        {"ca_ES", "ca"},   {"fr_CA", "fr"},  {"id_ID", "id"},  {"it_IT", "it"},  {"ja_JP", "ja"},
        {"ko_KR", "ko"},   {"pl_PL", "pl"},  {"ru_RU", "ru"},  {"es_MX", "es"},  {"th_TH", "th"},
        {"tr_TR", "tr"},   {"uk_UA", "uk"},  {"en_US", "en"},  {"C", "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageCodeFor(QLocale(QLatin1String(c.first))), QLatin1String(c.second)) << c.first;
}

TEST_F(SettingsTest, EveryKeyRoundTrips)
{
    MainSettings out;
    out.loadSettings();
    out.m_workDir = QStringLiteral("/data/work");
    out.m_triggerShowMode = TRIGGER_SHOW_SAVE;
    out.m_calibrationIndex = 3;
    out.m_withLayer = false;
    out.m_panelWidth = 420;
    out.m_saveParam = SSParam{QStringLiteral("/pics"), 2, QStringLiteral("IMG"), 1, 3,
                              QStringLiteral("/movies"), 1, QStringLiteral("VID"), 0, 1};
    out.m_ioParam.debouncerIso = 1;
    out.m_ioParam.debouncerGpio0 = 2;
    out.m_ioParam.triggerDelay = 3;
    out.m_ioParam.strobeDelayTime = 4;
    out.m_ioParam.strobeDuration = 5;
    out.m_ioParam.counterValue = 6;
    out.m_ioParam.userValue = 7;
    out.m_ioParam.outputMode = 2;  // not a stored field
    out.m_language = QStringLiteral("de");
    out.m_measureStates[10] = false;  // the perimeter column
    out.m_measureStates[18] = false;
    out.m_shapeProps[3].lineWidth = 4;
    out.m_shapeProps[3].lineStyle = 2;
    out.m_shapeProps[24].lineColor = QColor(1, 2, 3);
    out.m_calibrations = {{QStringLiteral("10X"), 1234567.5, 2}, {QStringLiteral("40X"), 4.0e6, 3}};
    out.saveSettings();

    const MainSettings in = loaded();
    EXPECT_EQ(in.m_workDir, out.m_workDir);
    EXPECT_EQ(in.m_triggerShowMode, TRIGGER_SHOW_SAVE);
    EXPECT_EQ(in.m_calibrationIndex, 3);
    EXPECT_FALSE(in.m_withLayer);
    EXPECT_EQ(in.m_panelWidth, 420);
    const SSParam& p = in.m_saveParam;
    EXPECT_EQ(p.imagePath, QStringLiteral("/pics"));
    EXPECT_EQ(p.imagePrefix, QStringLiteral("IMG"));
    EXPECT_EQ(p.videoPath, QStringLiteral("/movies"));
    EXPECT_EQ(p.videoPrefix, QStringLiteral("VID"));
    EXPECT_EQ((std::vector<int>{p.imageSubPath, p.imageRules, p.imageType, p.videoSubPath, p.videoRules, p.videoType}),
              (std::vector<int>{2, 1, 3, 1, 0, 1}));
    const IOParam& io = in.m_ioParam;
    EXPECT_EQ((std::vector<int>{io.debouncerIso, io.debouncerGpio0, io.triggerDelay, io.strobeDelayTime,
                                io.strobeDuration, io.counterValue, io.userValue, io.outputMode}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(in.m_language, QStringLiteral("de"));
    EXPECT_EQ(in.m_measureStates, out.m_measureStates);
    ASSERT_EQ(in.m_shapeProps.size(), 25);
    EXPECT_EQ(in.m_shapeProps[3].lineWidth, 4);
    EXPECT_EQ(in.m_shapeProps[3].lineStyle, 2);
    EXPECT_EQ(in.m_shapeProps[24].lineColor, QColor(1, 2, 3));
    ASSERT_EQ(in.m_calibrations.size(), 2);
    EXPECT_EQ(in.m_calibrations[0].name, QStringLiteral("10X"));
    EXPECT_DOUBLE_EQ(in.m_calibrations[0].resolution, 1234567.5);
    EXPECT_EQ(in.m_calibrations[1].unit, 3);
    EXPECT_TRUE(SettingsStore().contains(QStringLiteral("MeasureState_Perimeter")));
}

TEST_F(SettingsTest, ColumnStatesOfAnotherLengthAreNotWritten)
{
    MainSettings s = loaded();
    s.m_measureStates[0] = false;
    s.saveSettings();
    s.m_measureStates = {true, true};  // would shift onto the wrong columns
    s.saveSettings();
    EXPECT_FALSE(loaded().m_measureStates[0]);
}

TEST_F(SettingsTest, ShortShapePropertyArrayLoads25)
{
    SettingsStore st;
    st.beginWriteArray(QStringLiteral("Default_Property"), 10);
    for (int i = 0; i < 10; ++i) {
        st.setArrayIndex(i);
        st.setValue(QStringLiteral("DefaultWidth"), 7);
    }
    st.endArray();
    st.sync();
    const MainSettings s = loaded();
    ASSERT_EQ(s.m_shapeProps.size(), 25);
    EXPECT_EQ(s.m_shapeProps[9].lineWidth, 7);
    EXPECT_EQ(s.m_shapeProps[10].lineWidth, 0);
    EXPECT_EQ(s.m_shapeProps[23].lineColor, getDefColor(SHAPE_SCALEBAR));
}

TEST_F(SettingsTest, RewrittenCalibrationsLeaveNoStaleEntries)
{
    MainSettings s = loaded();
    s.m_calibrations = {{QStringLiteral("4X"), 1, 1}, {QStringLiteral("10X"), 2, 2}, {QStringLiteral("40X"), 3, 3}};
    s.saveSettings();
    s.m_calibrations = {{QStringLiteral("100X"), 9, 4}};
    s.saveSettings();
    const MainSettings one = loaded();
    ASSERT_EQ(one.m_calibrations.size(), 1);
    EXPECT_EQ(one.m_calibrations[0].name, QStringLiteral("100X"));
    SettingsStore st;
    st.beginGroup(QStringLiteral("Calibration"));
    EXPECT_EQ(st.childGroups(), QStringList{QStringLiteral("1")});  // array entries count from 1

    // Deleting every calibration leaves an empty array that stays empty.
    s.m_calibrations.clear();
    s.saveSettings();
    EXPECT_TRUE(loaded().m_calibrations.isEmpty());
    EXPECT_EQ(SettingsStore().value(QStringLiteral("Calibration/size")).toInt(), 0);
    EXPECT_TRUE(SettingsStore().contains(QStringLiteral("Calibration/size")));
}

// The stored size of the calibration list is a claim: a start-up file with
// size 2147483647 made the program allocate without end. Only written
// entries count, and no more than the longest list kept.
TEST_F(SettingsTest, TheStoredCalibrationCountIsBounded)
{
    struct Case {
        const char* name;
        QVariant size;
        int written;   // entries 1..written hold a calibration
        int expected;
    };
    const Case cases[] = {
        {"size far beyond the entries", 2147483647, 2, 2},
        {"negative size", -4, 2, 0},
        {"size that is no number", QStringLiteral("many"), 2, 0},
        {"more entries than are kept", MainSettings::kMaxCalibrations + 5, MainSettings::kMaxCalibrations + 5,
         MainSettings::kMaxCalibrations},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore().clear();
        {
            SettingsStore st;
            for (int i = 1; i <= c.written; ++i) {
                const QString entry = QStringLiteral("Calibration/%1/").arg(i);
                st.setValue(entry + QStringLiteral("Magnification"), QStringLiteral("%1X").arg(i));
                st.setValue(entry + QStringLiteral("Resolution"), 1000.0 * i);
                st.setValue(entry + QStringLiteral("Unit"), 2);
            }
            st.setValue(QStringLiteral("Calibration/size"), c.size);
        }
        const MainSettings s = loaded();
        ASSERT_EQ(s.m_calibrations.size(), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(s.m_calibrations.last().name, QStringLiteral("%1X").arg(c.expected));
            EXPECT_EQ(s.m_calibrations.last().resolution, 1000.0 * c.expected);
        }
    }
}

// An entry that was never written (a gap in the array) is no calibration.
TEST_F(SettingsTest, MissingCalibrationEntriesAreSkipped)
{
    store(QStringLiteral("Calibration/2/Magnification"), QStringLiteral("20X"));
    store(QStringLiteral("Calibration/size"), 3);
    const MainSettings s = loaded();
    ASSERT_EQ(s.m_calibrations.size(), 1);
    EXPECT_EQ(s.m_calibrations[0].name, QStringLiteral("20X"));
}

// ---- Settings files that are damaged or crafted ----

// Where the store keeps its file, found without a store (which would check
// the file when made).
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Brenvik/Kelvrix.conf");
}

// The files set aside beside the settings file.
QStringList setAside()
{
    const QFileInfo file(settingsPath());
    return file.dir().entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::AllEntries | QDir::System);
}

void removeSetAside()
{
    const QFileInfo file(settingsPath());
    for (const QString& name : setAside()) {
        const QString path = file.dir().filePath(name);
        if (!QFile::remove(path))
            QDir(path).removeRecursively();
    }
}

// The stream's bytes of a value, as the store's text escapes them.
QByteArray streamed(const char* prefix, const QByteArray& bytes)
{
    QByteArray text = prefix;
    for (const char c : bytes)
        text += "\\x" + QByteArray::number(uchar(c), 16);
    return text + ')';
}

QByteArray be32(quint32 v)
{
    QByteArray b;
    QDataStream(&b, QIODevice::WriteOnly) << v;
    return b;
}

// A list whose stored count claims entries it does not hold.
QByteArray listClaiming(quint32 count)
{
    return streamed("@Variant(", be32(QMetaType::QVariantList) + be32(count));
}

// Lists of one list each, depth levels deep, around a number.
QByteArray nestedLists(int depth)
{
    return streamed("@Variant(", (be32(QMetaType::QVariantList) + be32(1)).repeated(depth) + be32(QMetaType::Int)
                                     + be32(7));
}

// A stored picture: a PNG that would decode to 64 MB of pixels.
QByteArray picture()
{
    QImage image(8000, 8000, QImage::Format_Grayscale8);
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return streamed("@Variant(", be32(QMetaType::QImage) + be32(1) + png);
}

// A colour as the store writes it, in the colour model given.
QByteArray colour(char model)
{
    QByteArray bytes = be32(QMetaType::QColor);
    bytes += model;
    bytes += QByteArray::fromHex("ffff 1111 2222 3333 0000");
    return streamed("@Variant(", bytes);
}

void writeSettingsFile(const QByteArray& text)
{
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

class HostileSettingsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        removeSetAside();
    }
    void TearDown() override { removeSetAside(); }

    // Start-up reads every key and closing writes every key back (which
    // makes the store parse the whole file); the next start reads again.
    static MainSettings startAndClose()
    {
        MainSettings first = loaded();
        first.saveSettings();
        return loaded();
    }
};

// Each crafted value stands at a key the program reads; the values around it
// are kept, the crafted one gives way to its default, and the file as it was
// is kept aside.
TEST_F(HostileSettingsTest, CraftedValuesAreDroppedAndTheirDefaultsUsed)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {
        {"a list claiming 2^31 entries", "PanelWidth=" + listClaiming(0x80000000u)},
        {"50 000 nested lists", "PanelWidth=" + nestedLists(50000)},
        {"a picture", "PanelWidth=" + picture()},
        {"a date and time", "PanelWidth=@DateTime(" + QByteArray(8, '\x7f') + ")"},
        {"the '@' written as an escape", "PanelWidth=\\x40" + listClaiming(0x80000000u).mid(1)},
        {"an element of a list, quoted and spaced", "PanelWidth=\"12\",  \"" + listClaiming(0x7fffffffu) + "\"  "},
        {"split by a line continuation", "PanelWidth=@Vari\\\nant(" + listClaiming(0x80000000u).mid(9)},
        {"a colour of an unknown colour model", "Default_Property\\1\\DefaultColor=" + colour(9)},
        {"in another section", "[Cam]\nExposure=" + listClaiming(0xffffffffu)},
        {"indented after a comment line", "; note\n  PanelWidth=" + listClaiming(0x80000000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeSetAside();
        writeSettingsFile("[General]\nSettingLang=fr\nMeasureWithLayer=false\n" + c.text + "\n");
        const MainSettings s = startAndClose();
        EXPECT_EQ(s.m_panelWidth, 360);
        EXPECT_EQ(s.m_shapeProps[0].lineColor, getDefColor(static_cast<eShapeType>(0)));
        EXPECT_EQ(cfgRead("Cam", "Exposure", 5, 0, 10), 5);
        EXPECT_EQ(s.m_language, QStringLiteral("fr"));
        EXPECT_FALSE(s.m_withLayer);
        EXPECT_EQ(setAside().size(), 1);
    }
}

// A file the store cannot read at all is moved aside whole, and a fresh one
// takes the settings written at the close.
TEST_F(HostileSettingsTest, AnUnreadableFileIsMovedAside)
{
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder in the file's place", [] { QDir().mkpath(settingsPath()); }},
        {"a file of NUL bytes", [] { writeSettingsFile("PanelWidth=500\n" + QByteArray(4096, '\0')); }},
        {"a file larger than any the program writes",
         [] { writeSettingsFile("PanelWidth=500\n" + QByteArray("k=v\n").repeated(kMaxSettingsFileSize / 4)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeSetAside();
        QFile::remove(settingsPath());
        c.make();
        MainSettings s = loaded();
        EXPECT_EQ(s.m_panelWidth, 360);
        s.m_panelWidth = 420;
        s.saveSettings();
        EXPECT_TRUE(QFileInfo(settingsPath()).isFile());
        EXPECT_EQ(loaded().m_panelWidth, 420);
        EXPECT_EQ(setAside().size(), 1);
    }
}

// What the store itself writes passes the check unchanged, even text that
// looks like a stored object.
TEST_F(HostileSettingsTest, WrittenValuesPassUnchanged)
{
    const QVariant values[] = {
        QStringLiteral("@Variant(\\x0\\x0\\x0\\t\\x80)"),
        QStringLiteral("@DateTime(x)"),
        QStringLiteral("a, \"b\", @Variant("),
        QStringLiteral(" spaced \t"),
        QString::fromUtf8("/home/Zoë/@pics;x=1\\"),
        QStringList{QStringLiteral("@Variant(1)"), QStringLiteral("2")},
        QColor(10, 20, 30, 40),
        QColor::fromHsv(100, 200, 50),
        QColor(44, 44, 44),  // commas in the stored bytes
    };
    {
        SettingsStore st;
        for (int i = 0; i < int(std::size(values)); ++i)
            st.setValue(QStringLiteral("Group%1/Value").arg(i), values[i]);
    }
    SettingsStore st;
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(st.value(QStringLiteral("Group%1/Value").arg(i)), values[i]) << i;
    EXPECT_TRUE(setAside().isEmpty());
}

// ---- Files in the store's way that are no settings files ----

// The organisation's own file beside the store's folder, which the store
// never reads.
QString organisationFile()
{
    return QFileInfo(settingsPath()).absolutePath() + QStringLiteral(".conf");
}

// A sparse file of size bytes that starts with text.
void makeLargeFile(const QString& path, const QByteArray& text, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
    ASSERT_TRUE(file.resize(size));
}

bool isFifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

class InTheWayTest : public HostileSettingsTest {
protected:
    void SetUp() override
    {
        HostileSettingsTest::SetUp();
        QFile::remove(settingsPath());
    }
    void TearDown() override
    {
        HostileSettingsTest::TearDown();
        QFile::remove(organisationFile());
        for (const QString& name : QFileInfo(settingsPath()).dir().entryList({QStringLiteral("*.lock*")},
                                                                              QDir::AllEntries | QDir::System))
            QFile::remove(QFileInfo(settingsPath()).dir().filePath(name));
    }

    // A start that reads every key, a change, a close that writes every key
    // back, and the next start; the settings it ended with.
    static MainSettings changeAndRestart(const QStringList& fifos)
    {
        MainSettings result;
        const bool back = returns(
            [&result] {
                MainSettings s = loaded();
                EXPECT_EQ(s.m_panelWidth, 360);
                s.m_panelWidth = 420;
                s.saveSettings();
                cfgWrite("Cam", "Gain", 7);
                result = loaded();
            },
            fifos);
        EXPECT_TRUE(back) << "the start waited on a FIFO";
        return result;
    }
};

// What lies in the store's file's place is moved aside unread, and the
// program starts from its defaults and keeps what it writes. The text in
// the large files would be read first if they were read at all.
TEST_F(InTheWayTest, TheStoresFileIsMovedAsideUnread)
{
    ASSERT_EQ(SettingsStore().fileName(), settingsPath());
    struct Case {
        const char* name;
        std::function<void()> make;
        bool fifo;
    };
    const Case cases[] = {
        {"a FIFO", [] { makeFifo(settingsPath()); }, true},
        {"a file of 1.5 GB",
         [] { makeLargeFile(settingsPath(), "[General]\nPanelWidth=500\n", Q_INT64_C(1500) << 20); }, false},
        {"a file one byte over the limit",
         [] { makeLargeFile(settingsPath(), "[General]\nPanelWidth=500\n", kMaxSettingsFileSize + 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeSetAside();
        QFile::remove(settingsPath());
        c.make();
        const QStringList fifos = c.fifo ? QStringList{settingsPath()} : QStringList();
        const MainSettings s = changeAndRestart(fifos);
        EXPECT_EQ(s.m_panelWidth, 420);
        EXPECT_EQ(cfgRead("Cam", "Gain", 0, 0, 10), 7);
        ASSERT_EQ(setAside().size(), 1);
        const QString aside = QFileInfo(settingsPath()).dir().filePath(setAside().first());
        EXPECT_EQ(isFifo(aside), c.fifo);
        EXPECT_TRUE(QFileInfo(settingsPath()).isFile());
    }
}

// The organisation's file is no file of the store: whatever it is, it is
// never opened, read or moved.
TEST_F(InTheWayTest, TheOrganisationsFileIsNeverRead)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        bool fifo;
    };
    const Case cases[] = {
        {"a FIFO", [] { makeFifo(organisationFile()); }, true},
        {"a file of 300 MB",
         [] { makeLargeFile(organisationFile(), "[General]\nPanelWidth=500\n", Q_INT64_C(300) << 20); }, false},
        {"a small file", [] { makeLargeFile(organisationFile(), "[General]\nPanelWidth=500\n", 100); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        c.make();
        const QFileInfo before(organisationFile());
        const MainSettings s = changeAndRestart(c.fifo ? QStringList{organisationFile()} : QStringList());
        EXPECT_EQ(s.m_panelWidth, 420);
        EXPECT_EQ(isFifo(organisationFile()), c.fifo);
        EXPECT_EQ(QFileInfo(organisationFile()).size(), before.size());
        EXPECT_TRUE(setAside().isEmpty());
        QFile::remove(organisationFile());
    }
}

// The store reads a lock file it finds beside its file while it writes: one
// that is a FIFO is moved aside and the settings are written.
TEST_F(InTheWayTest, ALockFileThatIsAFifoIsMovedAside)
{
    const QString lock = settingsPath() + QStringLiteral(".lock");
    makeFifo(lock);
    const MainSettings s = changeAndRestart({lock});
    EXPECT_EQ(s.m_panelWidth, 420);
    const QStringList locks = QFileInfo(settingsPath()).dir().entryList({QStringLiteral("*.lock.damaged-*")},
                                                                         QDir::System);
    ASSERT_EQ(locks.size(), 1);
    EXPECT_TRUE(isFifo(QFileInfo(settingsPath()).dir().filePath(locks.first())));
}

// ---- The size of what the store writes ----

// Every text of the program's settings at the longest it can be (a line
// edit's limit; calibration names at theirs), every list at its longest,
// calibration names in characters the store writes as its longest escapes
// (six bytes): the file is within the limit and everything in it is read
// back. The long texts are written in ASCII, as the store's writer takes
// minutes under the address sanitizer for that many escapes; the size they
// would add as escapes is counted in.
TEST_F(HostileSettingsTest, TheLargestFileTheProgramWritesIsReadBack)
{
    const int kLineEditLimit = 32767;
    const QString longest(kLineEditLimit, QLatin1Char('t'));
    MainSettings out = loaded();
    out.m_workDir = longest;
    out.m_saveParam.imagePath = out.m_saveParam.videoPath = longest;
    out.m_saveParam.imagePrefix = out.m_saveParam.videoPrefix = longest;
    const int kLongTexts = 5;
    for (int i = 0; i < MainSettings::kMaxCalibrations; ++i)
        out.m_calibrations << Calibration{QString(MainSettings::kMaxCalibrationName, QChar(0x4E00 + i)),
                                          -1.2345678901234567e-300, i % 8};
    out.saveSettings();

    const qint64 asEscapes = QFileInfo(settingsPath()).size() + qint64(kLongTexts) * kLineEditLimit * 5;
    EXPECT_LE(asEscapes, kMaxSettingsFileSize) << "the program's own settings take " << asEscapes << " bytes";
    const MainSettings in = loaded();
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_EQ(in.m_workDir, longest);
    EXPECT_EQ(in.m_saveParam.videoPrefix, longest);
    ASSERT_EQ(in.m_calibrations.size(), MainSettings::kMaxCalibrations);
    for (int i = 0; i < MainSettings::kMaxCalibrations; ++i) {
        EXPECT_EQ(in.m_calibrations[i].name, out.m_calibrations[i].name);
        EXPECT_EQ(in.m_calibrations[i].resolution, out.m_calibrations[i].resolution);
    }
}

// Past its limits the list and the names are cut when written, and the cut
// logged, so that what is written is what is read back.
TEST_F(SettingsTest, CalibrationsBeyondTheLimitsAreCutWhenWritten)
{
    LogCapture log("kelvrix.app");
    MainSettings out = loaded();
    for (int i = 0; i < MainSettings::kMaxCalibrations + 3; ++i)
        out.m_calibrations << Calibration{QStringLiteral("%1X").arg(i), 1.0, 1};
    out.m_calibrations[0].name = QString(MainSettings::kMaxCalibrationName + 1, QLatin1Char('n'));
    out.saveSettings();
    const MainSettings in = loaded();
    ASSERT_EQ(in.m_calibrations.size(), MainSettings::kMaxCalibrations);
    EXPECT_EQ(in.m_calibrations[0].name, out.m_calibrations[0].name.left(MainSettings::kMaxCalibrationName));
    EXPECT_EQ(in.m_calibrations.last().name, out.m_calibrations[MainSettings::kMaxCalibrations - 1].name);
    EXPECT_EQ(log.with(QStringLiteral("calibrations")).size(), 1);
    EXPECT_EQ(log.with(QStringLiteral("is cut")).size(), 1);
}

// A file the store takes but would write back over the limit (its own keys
// and others it keeps) is put back as it was: the change is lost and logged,
// every setting already in the file is read at the next start.
TEST_F(HostileSettingsTest, AWriteOverTheLimitLeavesTheFileAsItWas)
{
    const QByteArray text = "[General]\nPanelWidth=500\n[Other]\nNotes="
                            + QByteArray(kMaxSettingsFileSize - 2000, 'x') + "\n";
    writeSettingsFile(text);
    LogCapture log("kelvrix.base");
    MainSettings s = loaded();
    ASSERT_EQ(s.m_panelWidth, 500);
    s.m_panelWidth = 420;
    for (int i = 0; i < 20; ++i)
        s.m_calibrations << Calibration{QString(MainSettings::kMaxCalibrationName, QLatin1Char('c')), 1.0, 1};
    s.saveSettings();
    EXPECT_EQ(log.with(QStringLiteral("not kept")).size(), 1);

    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
    const MainSettings next = loaded();
    EXPECT_EQ(next.m_panelWidth, 500);
    EXPECT_TRUE(next.m_calibrations.isEmpty());
    EXPECT_TRUE(setAside().isEmpty());
}

// ---- The reader's rules for lines, and the check's work ----

// Comments, blank lines and indented lines as the store's reader takes them:
// after a comment the next line starts past the spaces and line breaks that
// follow, so an indented "[" there opens a section (here one whose name looks
// like a stored value). Nothing in these files is refused: the check leaves
// each as it is, and the store reads what it reads from an unchecked copy.
TEST_F(HostileSettingsTest, CommentsAndIndentationAreReadAsTheStoreReadsThem)
{
    const QByteArray texts[] = {
        "[General]\nPanelWidth=500\n; a note\n  [Cam=@Variant(\\x0)]\nExposure=7\n",
        "PanelWidth=500\n;x\r\t[Other=@DateTime(1)]\nk=1\n",
        "PanelWidth=500\n; y\n\n   ; z\n \r\n [Last=@Variant(1)]\nv=\"a;b\"\n",
        "; only a comment\n[A]\n  ; indented comment\n\tk = 2 \n",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.constData());
        removeSetAside();
        const QString copy = settingsPath() + QStringLiteral(".copy");
        writeSettingsFile(text);
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(settingsPath(), copy));
        QMap<QString, QVariant> expected;
        {
            const QSettings unchecked(copy, QSettings::IniFormat);
            for (const QString& key : unchecked.allKeys())
                expected.insert(key, unchecked.value(key));
        }
        QFile::remove(copy);
        ASSERT_EQ(checkSettingsFile(settingsPath()), settingsPath());
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), text);
        EXPECT_TRUE(setAside().isEmpty());
        QMap<QString, QVariant> read;
        const SettingsStore store;
        for (const QString& key : store.allKeys())
            read.insert(key, store.value(key));
        EXPECT_EQ(read, expected);
    }
}

// The store's reader looks for each section line's "]" from the line on to
// the first in the rest of the file, a byte at a time: a file of many lines
// opening sections that never end takes it seconds to minutes. Such a file is
// set aside; files whose sections end on their lines, or whose open ones
// cost it little, are kept, however large. The check itself looks at each
// byte a bounded number of times, whatever the file holds.
TEST_F(HostileSettingsTest, SectionsThatDoNotEndOnTheirLinesAreBoundedInOnePass)
{
    const auto linesUpTo = [](const QByteArray& line, qint64 size) { return line.repeated(int(size / line.size())); };
    struct Case {
        const char* name;
        QByteArray text;
        bool setAside;
    };
    const Case cases[] = {
        {"1 MiB of \"[\" lines", linesUpTo("[\n", 1 << 20), true},
        {"4 MiB of \"[\" lines", linesUpTo("[\n", kMaxSettingsFileSize), true},
        {"the one \"]\" at the end", linesUpTo("[a\n", 1 << 20) + "]\n", true},
        // 2.4e9 bytes searched: 0.76 s of the reader's on the machine that
        // set the limit.
        {"96 KiB of \"[\" lines", linesUpTo("[\n", 96 << 10), true},
        // The "]" in the value ends every open section's search in the file
        // as it is, but the value is dropped: in what the reader gets, each
        // search runs on through the keys that follow.
        {"behind a value that is dropped",
         linesUpTo("[a\n", 64 << 10) + "Big=@Variant(]" + listClaiming(1).mid(9) + "\n"
             + linesUpTo("k=v\n", 256 << 10),
         true},
        {"4 MiB of sections that end", linesUpTo("[Section]\nk=v\n", kMaxSettingsFileSize), false},
        {"a few open sections", "[General]\nPanelWidth=500\n" + QByteArray("[Cam\nGain=1\n").repeated(20), false},
        // 1.07e9 bytes searched: a third of a second of the reader's.
        {"64 KiB of \"[\" lines", linesUpTo("[\n", 64 << 10), false},
        {"4 MiB with a few open sections",
         QByteArray("[Cam\nGain=1\n").repeated(100) + linesUpTo("k=v\n", kMaxSettingsFileSize - 1200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeSetAside();
        writeSettingsFile(c.text);
        qint64 looks = -1;
        EXPECT_EQ(checkSettingsFile(settingsPath(), &looks), settingsPath());
        EXPECT_GE(looks, c.setAside ? 1 : c.text.size());
        EXPECT_LE(looks, 16 * qint64(c.text.size()));
        EXPECT_EQ(setAside().size(), c.setAside ? 1 : 0);
        EXPECT_EQ(QFileInfo(settingsPath()).exists(), !c.setAside);
    }
}

// A settings file of 66 787 bytes whose nine sections at its top lost their
// "]" (a hand edit): the reader looks at some 600 000 bytes for their ends,
// which takes it milliseconds (a rule of eight bytes per byte of the file set
// it aside). The file is kept, and so are the settings in it, those of the
// open sections too.
TEST_F(HostileSettingsTest, AFewSectionsWithoutTheirEndKeepTheSettings)
{
    const int kSize = 66787;
    const QByteArray tail = "[General]\nSettingLang=de\nPanelWidth=500\n";
    QByteArray text = "[PanelStatus\n1=1\n";
    for (int i = 0; i < 7; ++i)
        text += "[Camera " + QByteArray::number(i) + "\nGain=" + QByteArray::number(i) + "\n";
    text += "[Calibration\nsize=1\n1\\Magnification=10X\n1\\Resolution=2.5\n";
    for (int k = 0; text.size() + tail.size() < kSize - 80; ++k)
        text += "Note" + QByteArray::number(k) + "=" + QByteArray(60, 'n') + "\n";
    text += "Last=" + QByteArray(kSize - tail.size() - text.size() - 6, 'n') + "\n" + tail;
    ASSERT_EQ(text.size(), kSize);
    writeSettingsFile(text);

    EXPECT_EQ(checkSettingsFile(settingsPath()), settingsPath());
    const MainSettings in = loaded();
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_EQ(in.m_language, QStringLiteral("de"));
    EXPECT_EQ(in.m_panelWidth, 500);
    ASSERT_EQ(in.m_calibrations.size(), 1);
    EXPECT_EQ(in.m_calibrations[0].name, QStringLiteral("10X"));
    EXPECT_EQ(cfgRead("PanelStatus", "1", 0, 0, 1), 1);
    EXPECT_EQ(cfgRead("Camera 6", "Gain", 0, 0, 10), 6);
}

// ---- What the user is told ----

class SettingsNoticeTest : public HostileSettingsTest {
protected:
    void SetUp() override
    {
        HostileSettingsTest::SetUp();
        collectNotices();
    }
    void collectNotices()
    {
        setSettingsNoticeFunction([this](const SettingsNotice& n) { notices.append(n); });
    }
    // The window's side: its texts, and the boxes it shows over it.
    struct Window {
        Window()
        {
            LxMessageBox::setAnswerFunction([this](const QString& text, unsigned, unsigned def) {
                shown << text;
                return def;
            });
            texts.loadXML(MapLoader::kBuiltInEnglish, false);
        }
        ~Window() { LxMessageBox::setAnswerFunction(nullptr); }
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;
        MapLoader texts;
        QWidget widget;
        QStringList shown;  // the boxes' texts
    };
    void TearDown() override
    {
        setSettingsNoticeFunction(nullptr);
        restoreFolder();
        HostileSettingsTest::TearDown();
    }
    // The folder as the store found it: a folder, writable, without the
    // settings file or anything set beside it.
    static void restoreFolder()
    {
        const QString folder = QFileInfo(settingsPath()).absolutePath();
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QFile::remove(folder);  // a file in the folder's place
        QDir().mkpath(folder);
        QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(settingsPath());
        QDir(settingsPath()).removeRecursively();
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.unsaved-*")}, QDir::Files))
            QFile::remove(QDir(folder).filePath(name));
        removeSetAside();
    }
    // Closes a session while another program keeps the store's lock, the
    // store waiting for it at most a moment; true when the close came back.
    // The store's own wait ends with the lock: a fault fails, it never hangs.
    static bool savedWhileLocked(const MainSettings& session, std::unique_ptr<QLockFile>& lock)
    {
        return doneWhileLocked([&session] { session.saveSettings(); }, lock);
    }
    static bool doneWhileLocked(const std::function<void()>& work, std::unique_ptr<QLockFile>& lock)
    {
        const int wait = SettingsBatch::lockWait();
        SettingsBatch::setLockWait(100);
        std::future<void> done = std::async(std::launch::async, work);
        const bool returned = done.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
        if (!returned)
            lock.reset();
        done.wait();
        SettingsBatch::setLockWait(wait);
        return returned;
    }
    // The lock of a live owner, and fresh: never stale to the store.
    static std::unique_ptr<QLockFile> keptLock()
    {
        auto lock = std::make_unique<QLockFile>(settingsPath() + QStringLiteral(".lock"));
        EXPECT_TRUE(lock->tryLock(0));
        return lock;
    }
    // The files of sessions' settings kept beside the store's file.
    static QStringList unsaved()
    {
        const QFileInfo file(settingsPath());
        return file.dir().entryList({file.fileName() + QStringLiteral(".unsaved-*")}, QDir::Files, QDir::Name);
    }
    // Every name in the store's folder, hidden ones too.
    static QStringList folderNames()
    {
        return QFileInfo(settingsPath()).dir().entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QList<SettingsNotice> notices;
};

// A file set aside at the start and settings that cannot be written are
// told, each with its reason; the file's kind is taken without opening it.
TEST_F(SettingsNoticeTest, EachFileThatCannotBeKeptIsToldWithItsReason)
{
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    const bool root = ::geteuid() == 0;  // the system lets root read and write whatever the modes say
    struct Case {
        const char* name;
        std::function<void()> make;
        SettingsNotice::Kind kind;
        SettingsNotice::Reason reason;
        int error;
        QString file;
        bool asRoot;
    };
    const Case cases[] = {
        {"a folder", [] { QDir().mkpath(settingsPath()); }, SettingsNotice::SetAside, SettingsNotice::NotRegular, 0,
         settingsPath(), true},
        {"a socket",
         [] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(settingsPath());
             ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
             memcpy(address.sun_path, name.constData(), size_t(name.size()));
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         SettingsNotice::SetAside, SettingsNotice::NotRegular, 0, settingsPath(), true},
        {"a link to a device", [] { QFile::link(QStringLiteral("/dev/zero"), settingsPath()); },
         SettingsNotice::SetAside, SettingsNotice::NotRegular, 0, settingsPath(), true},
        {"too large", [] { makeLargeFile(settingsPath(), "PanelWidth=500\n", kMaxSettingsFileSize + 1); },
         SettingsNotice::SetAside, SettingsNotice::SystemError, EFBIG, settingsPath(), true},
        {"binary", [] { writeSettingsFile("PanelWidth=500\n" + QByteArray(8, '\0')); }, SettingsNotice::SetAside,
         SettingsNotice::Damaged, 0, settingsPath(), true},
        {"a stored object", [] { writeSettingsFile("PanelWidth=" + listClaiming(9)); }, SettingsNotice::SetAside,
         SettingsNotice::Damaged, 0, settingsPath(), true},
        {"mode 000",
         [] {
             writeSettingsFile("PanelWidth=500\n");
             QFile::setPermissions(settingsPath(), QFileDevice::Permissions());
         },
         SettingsNotice::SetAside, SettingsNotice::SystemError, EACCES, settingsPath(), false},
        {"a file in the folder's place",
         [folder] {
             QDir(folder).removeRecursively();
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         SettingsNotice::NotKept, SettingsNotice::SystemError, ENOTDIR, folder, true},
        {"a read-only folder",
         [folder] { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0); },
         SettingsNotice::NotKept, SettingsNotice::SystemError, EACCES, folder, false},
        {"a read-only file",
         [] {
             writeSettingsFile("PanelWidth=500\n");
             QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner);
         },
         SettingsNotice::NotKept, SettingsNotice::SystemError, EACCES, settingsPath(), false},
    };
    for (const Case& c : cases) {
        if (root && !c.asRoot)
            continue;
        SCOPED_TRACE(c.name);
        restoreFolder();
        notices.clear();
        c.make();
        MainSettings s = loaded();
        s.m_panelWidth = 420;
        s.saveSettings();
        ASSERT_EQ(notices.size(), 1);
        const SettingsNotice& n = notices.first();
        EXPECT_EQ(n.kind, c.kind);
        EXPECT_EQ(n.reason, c.reason);
        EXPECT_EQ(n.error, c.error);
        EXPECT_EQ(n.file, c.file);
        if (c.kind == SettingsNotice::SetAside) {
            ASSERT_EQ(setAside().size(), 1);
            EXPECT_EQ(n.aside, QFileInfo(settingsPath()).dir().filePath(setAside().first()));
            EXPECT_EQ(loaded().m_panelWidth, 420) << "a fresh file keeps the session's settings";
        }
    }
}

// Makes a folder read-only for this thread: by its modes where the system
// heeds them ("Permission denied"), else, for root, by mounting it read-only
// in a mount namespace of the thread's own ("Read-only file system").
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder)
        : m_name(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            if (::chmod(m_name.constData(), 0500) == 0)
                m_error = EACCES;
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(m_name.constData(), m_name.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_mounted = true;
        if (::mount(nullptr, m_name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
            m_error = EROFS;
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_name.constData(), 0);
        else
            ::chmod(m_name.constData(), 0700);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // What a write into it gets; 0 when it could not be made read-only.
    int error() const { return m_error; }

private:
    QByteArray m_name;
    bool m_mounted = false;
    int m_error = 0;
};

// A folder that cannot be written fails every write of the session in the
// same way: each reason is logged once, in the system's words, until a write
// goes through again. Every failed write is told (the window's box shows its
// kind once), with the folder or the file that refuses.
TEST_F(SettingsNoticeTest, EachReasonTheFileCannotBeWrittenIsLoggedOnce)
{
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    const auto fileInFoldersPlace = [folder] {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const auto writes = [] {
        for (int i = 0; i < 5; ++i)
            cfgWrite("Cam", "Gain", i);
    };
    const auto line = [](int error) {
        return QStringLiteral("cannot write %1: %2").arg(settingsPath(), QString::fromLocal8Bit(strerror(error)));
    };
    ASSERT_TRUE(QDir().mkpath(folder));
    cfgWrite("Cam", "Gain", 10);  // a write that goes through: what failed before is forgotten
    LogCapture log("kelvrix.base");
    int readOnly = 0;
    {
        ReadOnlyFolder folderReadOnly(folder);
        readOnly = folderReadOnly.error();
        if (readOnly == 0)
            GTEST_SKIP() << "the folder cannot be made read-only here";
        writes();
    }
    fileInFoldersPlace();
    writes();
    restoreFolder();
    cfgWrite("Cam", "Gain", 9);
    fileInFoldersPlace();
    writes();
    // No file can take a byte, as on a full disk: here under a file-size limit.
    restoreFolder();
    {
        testenv::FileSizeLimit limit(0);
        ASSERT_TRUE(limit.isSet());
        writes();
    }

    EXPECT_EQ(log.with(QStringLiteral("cannot write")).join(QLatin1Char('\n')).toStdString(),
              QStringList({line(readOnly), line(ENOTDIR), line(ENOTDIR), line(EFBIG)})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    ASSERT_GE(notices.size(), 20);
    for (const SettingsNotice& n : notices)
        EXPECT_EQ(n.kind, SettingsNotice::NotKept);
    EXPECT_EQ(notices.first().error, readOnly);
    EXPECT_EQ(notices.first().file, folder);
    EXPECT_EQ(notices.last().error, EFBIG);
    EXPECT_EQ(notices.last().file, settingsPath());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A write the disk cannot take whole (here one that meets a file-size limit)
// leaves the file as it was, byte for byte, or none where there was none,
// and nothing beside it; it is told once, with the system's reason. The
// store's writer misses the failure of its last flush and would put the cut
// file in place, cut inside a line or at a line's end. Within the limit the
// same write goes through.
TEST_F(SettingsNoticeTest, AWriteTheDiskCannotTakeWholeLeavesTheFileAsItWas)
{
    const QByteArray before = "[General]\nPanelWidth=500\n";
    // A session's close, larger than a page; when it goes through, it writes
    // the text whole.
    const auto session = [] {
        MainSettings s = loaded();
        s.m_panelWidth = 420;
        s.m_workDir = QString(8000, QLatin1Char('w'));
        return s;
    };
    writeSettingsFile(before);
    session().saveSettings();
    const QByteArray whole = fileBytes(settingsPath());
    const int lineEnd = whole.indexOf('\n', whole.size() / 2) + 1;
    ASSERT_GT(lineEnd, before.size());

    struct Case {
        const char* name;
        bool fileBefore;
        rlim_t limit;
        bool kept;
    };
    const Case cases[] = {
        {"cut inside a line", true, rlim_t(lineEnd - 3), false},
        {"cut at a line's end", true, rlim_t(lineEnd), false},
        {"cut at its last byte", true, rlim_t(whole.size() - 1), false},
        {"cut, no file before", false, rlim_t(lineEnd - 3), false},
        {"as large as the limit allows", true, rlim_t(whole.size()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restoreFolder();
        cfgWrite("Cam", "Gain", 1);  // a write that goes through: what failed before is forgotten
        if (c.fileBefore)
            writeSettingsFile(before);
        else
            ASSERT_TRUE(QFile::remove(settingsPath()));
        const MainSettings s = session();
        notices.clear();
        LogCapture log("kelvrix.base");
        {
            testenv::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.isSet());
            s.saveSettings();
        }
        if (c.kept) {
            EXPECT_EQ(fileBytes(settingsPath()), whole);
            EXPECT_TRUE(notices.isEmpty());
            continue;
        }
        if (c.fileBefore) {
            EXPECT_EQ(fileBytes(settingsPath()), before);
        }
        EXPECT_EQ(folderNames(), c.fileBefore ? QStringList{QFileInfo(settingsPath()).fileName()} : QStringList());
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0].kind, SettingsNotice::NotKept);
        EXPECT_EQ(notices[0].reason, SettingsNotice::SystemError);
        EXPECT_EQ(notices[0].error, EFBIG);
        EXPECT_EQ(notices[0].file, settingsPath());
        EXPECT_EQ(log.with(QStringLiteral("cannot write")),
                  QStringList{QStringLiteral("cannot write %1: %2").arg(settingsPath(), strerror(EFBIG))});
    }
}

// The link a write keeps to the file while the store replaces it, left behind
// by a process that is gone (a crash in between), is removed at the next
// write; one of a process that runs may be a write under way, and stays.
TEST_F(SettingsNoticeTest, LinksLeftByWritesThatDidNotEndAreRemoved)
{
    writeSettingsFile("[General]\nPanelWidth=500\n");
    const QFileInfo file(settingsPath());
    const QString stem = QLatin1Char('.') + file.fileName() + QStringLiteral(".before-");
    const QString gone = stem + QStringLiteral("999999999-1");  // above any process number the system gives
    const QString running = stem + QStringLiteral("1-1");       // the first process runs as long as the system
    for (const QString& name : {gone, running})
        ASSERT_EQ(::link(QFile::encodeName(settingsPath()).constData(),
                         QFile::encodeName(file.dir().filePath(name)).constData()),
                  0);
    cfgWrite("Cam", "Gain", 3);
    EXPECT_EQ(folderNames(), (QStringList{running, file.fileName()}));
    EXPECT_EQ(cfgRead("Cam", "Gain", 0, 0, 10), 3);
    QFile::remove(file.dir().filePath(running));
}

// While another program holds the lock for the whole session, every change
// of the session that did not reach the file is kept aside, in the one file
// every notice names; a set-aside the disk cannot take whole leaves that
// file as it was, and once the lock is free the next write takes all of
// them to the file.
TEST_F(SettingsNoticeTest, SettingsKeptAsideHoldEveryChangeOfTheSession)
{
    writeSettingsFile("[General]\nPanelWidth=500\n");
    LogCapture log("kelvrix.base");
    auto lock = keptLock();
    ASSERT_TRUE(doneWhileLocked(
        [] {
            {
                // A camera's close: its section in one batch.
                SettingsBatch camera;
                camera.store().setValue(QStringLiteral("Camera A/VFlip"), 1);
                camera.store().setValue(QStringLiteral("Camera A/Gain"), 7);
            }
            cfgWrite("PanelStatus", "1", 1);
        },
        lock));
    ASSERT_EQ(notices.size(), 2);
    for (const SettingsNotice& n : notices) {
        EXPECT_EQ(n.kind, SettingsNotice::KeptAside);
        EXPECT_TRUE(QFileInfo::exists(n.aside)) << qPrintable(n.aside);
    }
    const QString aside = notices.last().aside;
    {
        const QSettings kept(aside, QSettings::IniFormat);
        EXPECT_EQ(kept.value(QStringLiteral("Camera A/VFlip")).toInt(), 1);
        EXPECT_EQ(kept.value(QStringLiteral("Camera A/Gain")).toInt(), 7);
        EXPECT_EQ(kept.value(QStringLiteral("PanelStatus/1")).toInt(), 1);
        EXPECT_EQ(kept.value(QStringLiteral("PanelWidth")).toInt(), 500) << "the file's values too";
    }
    EXPECT_EQ(unsaved(), QStringList{QFileInfo(aside).fileName()});
    EXPECT_TRUE(log.with(QStringLiteral("removed")).isEmpty()) << qPrintable(log.lines().join('\n'));

    const QByteArray keptBytes = fileBytes(aside);
    const QStringList names = folderNames();
    notices.clear();
    ASSERT_TRUE(doneWhileLocked(
        [&keptBytes] {
            testenv::FileSizeLimit limit(rlim_t(keptBytes.size()));
            ASSERT_TRUE(limit.isSet());
            cfgWrite("PanelStatus", "2", 1);
        },
        lock));
    EXPECT_EQ(fileBytes(aside), keptBytes);
    EXPECT_EQ(folderNames(), names);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, SettingsNotice::NotKept);

    lock.reset();
    cfgWrite("PanelStatus", "3", 1);
    EXPECT_EQ(cfgRead("Camera A", "VFlip", 0, 0, 1), 1);
    EXPECT_EQ(cfgRead("Camera A", "Gain", 0, 0, 10), 7);
    EXPECT_EQ(cfgRead("PanelStatus", "1", 0, 0, 1), 1);
    EXPECT_EQ(cfgRead("PanelStatus", "2", 0, 0, 1), 1) << "a change that could not be kept aside is not lost";
    EXPECT_EQ(cfgRead("PanelStatus", "3", 0, 0, 1), 1);
}

// Another program that keeps the store's lock (the store would wait for it
// without end) holds the close up for the wait's limit only: the file stays
// as it was, the session's settings are written beside it and the user is
// told where. Once the lock is let go, settings go to the file again.
TEST_F(SettingsNoticeTest, ALockKeptByAnotherProgramHoldsTheCloseUpForALimitedTime)
{
    writeSettingsFile("[General]\nPanelWidth=500\n");
    auto lock = keptLock();
    MainSettings s = loaded();
    s.m_panelWidth = 420;
    ASSERT_TRUE(savedWhileLocked(s, lock));

    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[General]\nPanelWidth=500\n"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().kind, SettingsNotice::KeptAside);
    EXPECT_EQ(notices.first().file, settingsPath());
    const QSettings aside(notices.first().aside, QSettings::IniFormat);
    EXPECT_TRUE(notices.first().aside.startsWith(settingsPath() + QStringLiteral(".unsaved-")));
    EXPECT_EQ(aside.value(QStringLiteral("PanelWidth")).toInt(), 420);
    EXPECT_EQ(aside.value(QStringLiteral("CalibrationIndex")).toInt(), 1) << "every setting, not the changes alone";

    lock.reset();
    s.saveSettings();
    EXPECT_EQ(loaded().m_panelWidth, 420);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.last().kind, SettingsNotice::KeptAsideBefore) << "the next start tells where they are";
}

// Each session whose close finds the lock kept writes its settings beside the
// file; only the latest such file stays. The next start tells where it is,
// once, in a box and in the log, and reads nothing of it.
TEST_F(SettingsNoticeTest, SettingsKeptAsideAreToldAtTheNextStartAndOnlyTheLatestStays)
{
    writeSettingsFile("[General]\nPanelWidth=500\n");
    // An earlier session's, whose close found the lock kept too.
    const QString earlier =
        QFileInfo(settingsPath()).dir().filePath(QFileInfo(settingsPath()).fileName() + ".unsaved-20240101-120000");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nPanelWidth=410\n");
    }
    auto lock = keptLock();
    MainSettings session = loaded();
    session.m_panelWidth = 420;
    ASSERT_TRUE(savedWhileLocked(session, lock));
    ASSERT_EQ(notices.last().kind, SettingsNotice::KeptAside);
    const QStringList written = {earlier, notices.last().aside};
    lock.reset();
    ASSERT_NE(written[0], written[1]);
    EXPECT_EQ(unsaved(), QStringList{QFileInfo(written[1]).fileName()});

    Window window;
    const QStringList& shown = window.shown;
    LogCapture log("kelvrix.app");
    {
        // The next start: the window reads its settings before its texts are
        // loaded, and closes.
        SettingsNoticeBox box(&window.widget);
        const MainSettings next = loaded();
        box.textsLoaded();
        QElapsedTimer waited;
        waited.start();
        while (shown.isEmpty() && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        EXPECT_EQ(next.m_panelWidth, 500) << "what waits aside is not read";
        next.saveSettings();
        // The starts after it.
        loaded();
        QCoreApplication::processEvents();
    }
    loaded();
    collectNotices();

    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(written[1])) << qPrintable(shown[0]);
    EXPECT_TRUE(shown[0].contains(settingsPath())) << qPrintable(shown[0]);
    EXPECT_EQ(log.with(written[1]).size(), 1);
    EXPECT_EQ(unsaved(), QStringList{QFileInfo(written[1]).fileName()});
}

// At a start, of the files sessions' settings were kept in, the latest by the
// time in its name stays and is told; a file that only looks like one is
// left alone.
TEST_F(SettingsNoticeTest, AtAStartOnlyTheLatestKeptAsideStays)
{
    const QString stem = QFileInfo(settingsPath()).fileName() + QStringLiteral(".unsaved-");
    const QStringList older = {stem + QStringLiteral("20231231-235959"), stem + QStringLiteral("20240101-120000"),
                               stem + QStringLiteral("20240101-120000-9")};
    const QString latest = stem + QStringLiteral("20240101-120000-10");
    const QString notOurs = stem + QStringLiteral("notes");
    writeSettingsFile("[General]\nPanelWidth=500\n");
    for (const QString& name : older + QStringList{latest, notOurs}) {
        QFile file(QFileInfo(settingsPath()).dir().filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nPanelWidth=420\n");
    }
    EXPECT_EQ(loaded().m_panelWidth, 500);
    EXPECT_EQ(unsaved(), (QStringList{latest, notOurs}));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, SettingsNotice::KeptAsideBefore);
    EXPECT_EQ(notices[0].aside, QFileInfo(settingsPath()).dir().filePath(latest));
}

// A failure whose reason the system no longer gives (the same write tried
// again went through) is told so, not as an error number's text.
TEST_F(SettingsNoticeTest, AReasonTheSystemDidNotGiveIsToldSo)
{
    Window window;
    const QString text = settingsNoticeText(
        {SettingsNotice::NotKept, SettingsNotice::SystemError, 0, QStringLiteral("/c/k.conf"), QString()});
    EXPECT_TRUE(text.contains(g_ml->value("ids_settingsunknown"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QString::fromLocal8Bit(strerror(0)))) << qPrintable(text);
    EXPECT_FALSE(systemReason(0).contains(QString::fromLocal8Bit(strerror(0))));
}

// The window tells each kind of notice once, in a box; notices of the first
// read, before the texts are loaded, wait for the event loop.
TEST_F(SettingsNoticeTest, TheWindowTellsEachKindOnce)
{
    Window window;
    const QStringList& shown = window.shown;
    {
        SettingsNoticeBox box(&window.widget);
        const SettingsNotice aside{SettingsNotice::SetAside, SettingsNotice::NotRegular, 0, QStringLiteral("/c/k.conf"),
                                   QStringLiteral("/c/k.conf.damaged-1")};
        const SettingsNotice notKept{SettingsNotice::NotKept, SettingsNotice::SystemError, EROFS,
                                     QStringLiteral("/c"), QString()};
        tellSettingsNotice(aside);
        EXPECT_TRUE(shown.isEmpty());
        box.textsLoaded();
        EXPECT_TRUE(shown.isEmpty());
        QCoreApplication::processEvents();
        tellSettingsNotice(notKept);
        tellSettingsNotice(notKept);
        tellSettingsNotice(aside);
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0], settingsNoticeText(aside));
        EXPECT_EQ(shown[1], settingsNoticeText(notKept));
        for (const QString& text : QStringList{QStringLiteral("/c/k.conf.damaged-1"),
                                               g_ml->value("ids_settingsnotfile")})
            EXPECT_TRUE(shown[0].contains(text)) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[1].contains(QString::fromLocal8Bit(strerror(EROFS)))) << qPrintable(shown[1]);
    }
    collectNotices();
}

}  // namespace
