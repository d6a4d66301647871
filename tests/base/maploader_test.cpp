// The language-file rules: which files are read, in which order, and which
// elements of a file count.
#include "base/maploader.h"
#include "base/textformat.h"
#include "base/buildconfig.h"
#include "testenv.h"
#include "tests/support/fifos.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

// The top folder of the source tree, two levels up from this file's path as the compiler saw it;
// the fixture language files and the shipped i18n folder are read from there.
QString sourceRoot()
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

// A fresh program folder holding the files at their paths relative to it.
QString makeProgramDir(const std::map<std::string, QByteArray>& files, bool withI18n)
{
    // Each call gets a fresh folder named by a 32-digit hex UUID, so no case sees another case's
    // files.
    const QString dir = testenv::scratchDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(dir);
    // The folder is created even when no file goes into it, because init looks in an existing i18n
    // folder whether it is empty or not.
    if (withI18n)
        QDir().mkpath(dir + QStringLiteral("/i18n"));
    // Keys are paths relative to the folder. A key under i18n/ needs withI18n, since no other
    // parent folder is created.
    for (const auto& f : files) {
        QFile out(dir + QLatin1Char('/') + QString::fromStdString(f.first));
        // EXPECT rather than ASSERT, because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.second);
    }
    return dir;
}

// Fixture language files kept for these tests under tests/base/lang, apart from the shipped ones.
QByteArray readLangFile(const char* name)
{
    QFile f(sourceRoot() + QStringLiteral("/tests/base/lang/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray xml(const char* body)
{
    // Declares UTF-8; the encoding case below writes its own declaration instead.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body;
}

// A file whose texts stand beside elements nested depth levels deep; a
// document model parser recursed once per level and overflowed the stack.
QByteArray deepXml(const char* texts, int depth, bool closed)
{
    QByteArray body = QByteArray("<all>") + texts;
    // Adds depth opening tags with nothing between them.
    body += QByteArray("<x>").repeated(depth);
    // When not closed, the file ends inside depth open elements and never closes all, so it does
    // not parse.
    if (closed)
        body += QByteArray("</x>").repeated(depth) + "</all>";
    return xml(body.constData());
}

// One init call: the files to write, the language code to pass, and the text each id must read
// afterwards.
struct LookupCase {
    const char* name;
    std::map<std::string, QByteArray> files;
    const char* language;
    std::map<std::string, QString> expected;  // id -> text; "" for none
    // False writes the files with no i18n folder, directly in the program folder.
    bool withI18n = true;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class MapLoaderRules : public ::testing::TestWithParam<LookupCase> {};

TEST_P(MapLoaderRules, LooksUpTheExpectedTexts)
{
    const LookupCase& c = GetParam();
    MapLoader texts;
    // init reads only from the given program folder, so each case is isolated from the shipped
    // files.
    texts.init(QString::fromLatin1(c.language), makeProgramDir(c.files, c.withI18n));
    // Both present and absent ids are checked; an id that no file and no built-in text supplies
    // reads as an empty string.
    for (const auto& e : c.expected)
        EXPECT_EQ(texts.value(e.first.c_str()), e.second) << c.name << ": " << e.first;
}

// The same id appears in two groups of one file. Which text wins depends on whether this file is
// the chosen language's own or the English fill-in.
const QByteArray kEnTwice = xml(
    "<all><string><str id='ids_a' val='first'/></string>"
    "<menu><str id='ids_a' val='second'/></menu></all>");

// In the empty i18n folder case the en.xml beside that folder is not read, so ids_ok gives the
// built-in "OK" rather than the fixture's "en-ok". Without the folder, the same file is read.
INSTANTIATE_TEST_SUITE_P(
    LanguageFiles, MapLoaderRules,
    ::testing::Values(
        // German falls back to English only for the ids it lacks.
        LookupCase{"german with english fill-in",
                   {{"i18n/de.xml", readLangFile("de.xml")}, {"i18n/en.xml", readLangFile("en.xml")}},
                   "de",
                   {{"ids_ok", "en-ok"}, {"ids_yes", "de-ja"}, {"IDD_CAMERAWB.tem", "de-temperatur"},
                    {"IDD_CAMERAWB.tint", "en-tint"}, {"nccls", QString::fromUtf8("de-schließen")},
                    {"ids_empty", ""}, {"ids_unknown", ""}}},
        // Within the fill-in the first occurrence of an id wins ...
        LookupCase{"fill-in keeps the first text", {{"i18n/en.xml", kEnTwice}}, "de", {{"ids_a", "first"}}},
        // ... while the chosen language's own file replaces earlier texts.
        LookupCase{"english replaces within its file", {{"i18n/en.xml", kEnTwice}}, "en", {{"ids_a", "second"}}},
        LookupCase{"no german file gives english",
                   {{"i18n/en.xml", readLangFile("en.xml")}}, "de", {{"ids_ok", "en-ok"}, {"ids_yes", "en-yes"}}},
        LookupCase{"malformed german file is ignored whole",
                   {{"i18n/de.xml", xml("<all><string><str id='ids_ok' val='de-ok'/></string>")},
                    {"i18n/en.xml", readLangFile("en.xml")}},
                   "de", {{"ids_ok", "en-ok"}}},
        LookupCase{"no files at all: the built-in english", {}, "de", {{"ids_ok", "OK"}, {"ids_a", ""}}},
        // Depth costs a streaming reader nothing: a deep file is read, and a
        // deep malformed one is ignored whole like any malformed file.
        LookupCase{"deeply nested german file is read",
                   {{"i18n/de.xml", deepXml("<string><str id='ids_yes' val='tief'/></string>", 30000, true)},
                    {"i18n/en.xml", readLangFile("en.xml")}},
                   "de", {{"ids_yes", "tief"}, {"ids_ok", "en-ok"}}},
        LookupCase{"deeply nested unclosed german file falls back to english",
                   {{"i18n/de.xml", deepXml("<string><str id='ids_yes' val='tief'/></string>", 30000, false)},
                    {"i18n/en.xml", readLangFile("en.xml")}},
                   "de", {{"ids_yes", "en-yes"}, {"ids_ok", "en-ok"}}},
        // An "i18n" folder, even an empty one, is where the files are looked for.
        LookupCase{"empty i18n folder", {{"en.xml", readLangFile("en.xml")}}, "en", {{"ids_ok", "OK"}}},
        LookupCase{"no i18n folder: files beside the program",
                   {{"en.xml", readLangFile("en.xml")}}, "de", {{"ids_ok", "en-ok"}}, false},
        LookupCase{"groups are read all, string, dialog, menu",
                   {{"i18n/en.xml", xml("<root><menu><str id='ids_a' val='menu'/></menu>"
                                   "<dialog><str id='ids_a' val='dialog'/><str id='ids_b' val='dialog'/></dialog>"
                                   "<string><str id='ids_b' val='string'/><str id='ids_c' val='string'/></string>"
                                   "<all><str id='ids_c' val='all'/></all></root>")}},
                   "en", {{"ids_a", "menu"}, {"ids_b", "dialog"}, {"ids_c", "string"}}},
        LookupCase{"only the first element of a group counts",
                   {{"i18n/en.xml", xml("<all><string><str id='ids_a' val='one'/></string>"
                                   "<string><str id='ids_b' val='two'/></string></all>")}},
                   "en", {{"ids_a", "one"}, {"ids_b", ""}}},
        LookupCase{"deeper elements and dlg outside dialog are ignored",
                   {{"i18n/en.xml", xml("<all><string><str id='ids_a' val='a'><str id='ids_b' val='b'/></str>"
                                   "<dlg id='IDD_X'><str id='c' val='c'/></dlg></string>"
                                   "<dialog><dlg id='IDD_Y'><dlg id='IDD_Z'><str id='d' val='d'/></dlg>"
                                   "<str id='e' val='e'/></dlg></dialog></all>")}},
                   "en",
                   {{"ids_a", "a"}, {"ids_b", ""}, {"IDD_X.c", ""}, {"IDD_Z.d", ""}, {"IDD_Y.d", ""},
                    {"IDD_Y.e", "e"}}},
        LookupCase{"dlg without id",
                   {{"i18n/en.xml", xml("<all><dialog><dlg><str id='item' val='x'/></dlg></dialog></all>")}},
                   "en", {{".item", "x"}}},
        LookupCase{"names are case-sensitive",
                   {{"i18n/en.xml", xml("<all><String><str id='ids_a' val='a'/></String>"
                                   "<string><STR id='ids_b' val='b'/><str id='ids_d' VAL='d'/></string></all>")}},
                   "en", {{"ids_a", ""}, {"ids_b", ""}, {"ids_d", ""}}},
        LookupCase{"encoding of the declaration",
                   {{"i18n/en.xml", QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                          "<all><str id='ids_a' val='caf\xe9'/></all>")}},
                   "en", {{"ids_a", QString::fromUtf8("café")}}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) {
        // gtest names take only letters, digits and underscores, so every other character becomes
        // '_': "german with english fill-in" turns into "german_with_english_fill_in".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A file that does not parse whole counts for nothing, whichever of the two
// it is: the built-in English texts take its place, and no text the program
// shows is left empty.
TEST(MapLoader, BrokenFilesGiveTheBuiltInEnglish)
{
    // The last byte of the value starts a UTF-8 sequence that the following quote cannot continue,
    // so the file is not valid UTF-8.
    const QByteArray brokenUtf8 = xml("<all><string><str id='ids_ok' val='caf\xc3'/></string></all>");
    // Only the first 120 bytes are kept, so the document stops partway.
    const QByteArray cutShort = readLangFile("en.xml").left(120);
    struct Case {
        const char* name;
        std::map<std::string, QByteArray> files;
        const char* language;
    };
    // In the third case both files are broken, so not even the fill-in adds a text.
    const Case cases[] = {
        {"english with one broken UTF-8 sequence", {{"i18n/en.xml", brokenUtf8}}, "en"},
        {"english cut short", {{"i18n/en.xml", cutShort}}, "en"},
        {"german and english both broken", {{"i18n/de.xml", brokenUtf8}, {"i18n/en.xml", cutShort}}, "de"},
    };
    MapLoader builtIn;
    // The reference is the built-in English read on its own, and it must load.
    ASSERT_TRUE(builtIn.loadXML(MapLoader::kBuiltInEnglish, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapLoader texts;
        texts.init(QString::fromLatin1(c.language), makeProgramDir(c.files, true));
        // A dialog id is checked along with the plain ids.
        for (const char* id : {"ids_ok", "ids_openfilefail", "ids_deleteitem", "IDD_SFT.res"}) {
            EXPECT_FALSE(texts.value(id).isEmpty()) << id;
            // Matching the built-in text, rather than merely being non-empty, shows that the
            // broken file added nothing for these ids.
            EXPECT_EQ(texts.value(id), builtIn.value(id)) << id;
        }
    }
}

// What is no regular file under a language file's name is not opened (the
// open of a FIFO would wait for a writer, for good), nor is any file a code
// that is none of the program's would name: the texts come from the files
// that are left and the built-in English, and the log names what was passed.
TEST(MapLoader, WhatIsNoLanguageFileIsNotOpened)
{
    // What stands in the program folder at a path; the FIFOs among it.
    using Make = std::function<QStringList(const QString& dir)>;
    // Each FIFO maker creates the FIFO and returns its path, which is handed to returns() together
    // with the init call.
    const auto fifoAt = [](const char* path) -> Make {
        return [path](const QString& dir) {
            const QString fifo = dir + QLatin1Char('/') + QLatin1String(path);
            makeFifo(fifo);
            return QStringList{fifo};
        };
    };
    // A directory named de.xml stands where the file would be.
    const Make folder = [](const QString& dir) {
        EXPECT_TRUE(QDir().mkpath(dir + QStringLiteral("/i18n/de.xml")));
        return QStringList();
    };
    // A symbolic link named de.xml points at /dev/zero, a device that never reaches end of file.
    const Make device = [](const QString& dir) {
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("/i18n/de.xml")));
        return QStringList();
    };
    // For cases whose stray file is already among the written files.
    const Make nothing = [](const QString&) { return QStringList(); };
    struct Case {
        const char* name;
        const char* language;
        std::map<std::string, QByteArray> files;
        Make make;
        // A phrase that the log must hold exactly once for the case.
        const char* logged;
        std::map<std::string, QString> expected;
    };
    const QByteArray en = readLangFile("en.xml");
    const QByteArray de = readLangFile("de.xml");
    // With the English file as a FIFO, ids_ok reads the built-in "OK" while German still supplies
    // "de-ja". Codes such as "../de" and "xx" are refused even where a matching file exists, so
    // only English answers.
    const Case cases[] = {
        {"a FIFO as the language's file", "de", {{"i18n/en.xml", en}}, fifoAt("i18n/de.xml"), "is a FIFO",
         {{"ids_yes", "en-yes"}, {"ids_ok", "en-ok"}}},
        {"a FIFO as the English file", "de", {{"i18n/de.xml", de}}, fifoAt("i18n/en.xml"), "is a FIFO",
         {{"ids_yes", "de-ja"}, {"ids_ok", "OK"}}},
        {"a folder as the language's file", "de", {{"i18n/en.xml", en}}, folder, "is a folder",
         {{"ids_yes", "en-yes"}}},
        {"a link to a device as the language's file", "de", {{"i18n/en.xml", en}}, device, "is a device",
         {{"ids_yes", "en-yes"}}},
        {"a code that names a FIFO outside the folder", "../langfifo", {{"i18n/en.xml", en}}, fifoAt("langfifo.xml"),
         "none of the program's", {{"ids_yes", "en-yes"}}},
        {"a code that names a file outside the folder", "../de", {{"i18n/en.xml", en}, {"de.xml", de}}, nothing,
         "none of the program's", {{"ids_yes", "en-yes"}}},
        {"a code of no language", "xx", {{"i18n/en.xml", en}, {"i18n/xx.xml", de}}, nothing, "none of the program's",
         {{"ids_yes", "en-yes"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = makeProgramDir(c.files, true);
        // Runs after the files are written; the device case needs the i18n folder to exist before
        // it can place its link there.
        const QStringList fifos = c.make(dir);
        // Set up before init, so the message that init logs under kelvrix.base is caught.
        LogCapture log("kelvrix.base");
        MapLoader texts;
        // The message names the failure in which init, instead of returning, waits on one of the
        // FIFOs.
        EXPECT_TRUE(returns([&] { texts.init(QString::fromLatin1(c.language), dir); }, fifos))
            << "the start waited on a FIFO";
        for (const auto& e : c.expected)
            EXPECT_EQ(texts.value(e.first.c_str()), e.second) << e.first;
        // Exactly one matching line per case, so the skipped path is neither left unreported nor
        // reported twice.
        EXPECT_EQ(log.with(QString::fromLatin1(c.logged)).size(), 1) << qPrintable(log.lines().join('\n'));
    }
}

// A text longer than the longest kept is cut there.
TEST(MapLoader, LongTextsAreCut)
{
    QByteArray body = "<all><string>";
    // Three texts of 1 MiB each, followed by one text exactly at the limit.
    for (int i = 0; i < 3; ++i)
        body += "<str id='ids_long" + QByteArray::number(i) + "' val='" + QByteArray(1 << 20, 'x') + "'/>";
    body += "<str id='ids_short' val='" + QByteArray(MapLoader::kMaxTextLength, 'y') + "'/></string></all>";
    MapLoader texts;
    texts.init(QStringLiteral("en"), makeProgramDir({{"i18n/en.xml", xml(body.constData())}}, true));
    // The cut keeps the start of the text.
    EXPECT_EQ(texts.value("ids_long0"), QString(MapLoader::kMaxTextLength, QLatin1Char('x')));
    // The last long text is cut too, so cutting one text does not stop the rest of the file from
    // being read.
    EXPECT_EQ(texts.value("ids_long2").size(), MapLoader::kMaxTextLength);
    // A text exactly at the limit stays whole.
    EXPECT_EQ(texts.value("ids_short"), QString(MapLoader::kMaxTextLength, QLatin1Char('y')));
    EXPECT_EQ(texts.value("ids_ok"), QStringLiteral("OK"));  // filled from the built-in English
}

TEST(MapLoader, SetsAndClearsTheGlobal)
{
    MapLoader* previous = g_ml;
    {
        MapLoader texts;
        // Constructing a MapLoader makes it the global table.
        EXPECT_EQ(g_ml, &texts);
    }
    // Destruction sets the global to null rather than back to the earlier table, so the test
    // restores that table by hand.
    EXPECT_EQ(g_ml, nullptr);
    g_ml = previous;
}

TEST(MapLoader, KeepExistingLeavesEvenAnEmptyText)
{
    MapLoader texts;
    texts.insert(QStringLiteral("ids_a"), QString(), false);
    texts.insert(QStringLiteral("ids_a"), QStringLiteral("filled"), true);
    // With the third argument true, an existing entry is kept even when it is empty.
    EXPECT_TRUE(texts.value("ids_a").isEmpty());
    texts.insert(QStringLiteral("ids_a"), QStringLiteral("replaced"), false);
    // With false, the existing entry is replaced.
    EXPECT_EQ(texts.value("ids_a"), QStringLiteral("replaced"));
}

// ---- The shipped English file ----

MapLoader& shippedEnglish()
{
    // Loaded once on first use and never deleted, so both EnglishFile tests share it. The load
    // result is not checked here; the tests below fail on missing texts instead.
    static MapLoader* texts = [] {
        auto* t = new MapLoader;
        t->loadXML(sourceRoot() + QStringLiteral("/i18n/en.xml"), false);
        return t;
    }();
    return *texts;
}

// Every id the program's sources name has a text in en.xml.
TEST(EnglishFile, HasATextForEveryIdTheCodeUses)
{
    // The iterator below does not descend into subfolders, so camera/uvc is listed beside camera.
    static const char* const kDirs[] = {"app",     "base",         "views",      "camera", "camera/uvc",
                                        "panels",  "measure",      "measuretools", "platform"};
    // Only ids written as whole quoted literals match; names built at run time are not found by
    // this scan.
    const QRegularExpression literalId(
        QStringLiteral("\"(ids_[a-z0-9]+|IDD_[A-Z_]+\\.[a-z0-9]+|nccls|nccla)\""));
    QSet<QString> ids;
    for (const char* dir : kDirs) {
        QDirIterator it(sourceRoot() + QLatin1Char('/') + QLatin1String(dir),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            auto match = literalId.globalMatch(QString::fromUtf8(f.readAll()));
            while (match.hasNext())
                ids.insert(match.next().captured(1));
        }
    }
    // An empty set would let the loop below pass without checking anything.
    ASSERT_FALSE(ids.isEmpty());
    ASSERT_TRUE(ids.contains(QStringLiteral("IDD_SFT.res")));  // the scan reaches dialog ids
    for (const QString& id : ids)
        EXPECT_FALSE(shippedEnglish().value(id.toUtf8().constData()).isEmpty()) << id.toStdString();
}

// The English texts that are filled as formats take exactly the values their
// users pass, leaving no conversion behind.
TEST(EnglishFile, FormatTextsTakeTheirValues)
{
    const MapLoader& en = shippedEnglish();
    // The app name fills both places, so it must appear twice.
    const QString app = QString::fromUtf8(get__APP_NAME());
    const QString miscte = formatText(en.value("ids_miscte"), {app, app});
    EXPECT_EQ(miscte.count(app), 2);
    // 640 and 1944 are the first and last of the four numbers, so both ends of the argument list
    // must reach the text.
    const QString calib = formatText(en.value("ids_videocalibratemax1"), {640, 480, 2592, 1944});
    EXPECT_TRUE(calib.contains(QStringLiteral("640")) && calib.contains(QStringLiteral("1944")));
    EXPECT_TRUE(calib.contains(QStringLiteral("\\r\\n")));  // the caller turns it into a line break
    // The text must contain "150%", so 150.0 shows with no decimals before the sign.
    EXPECT_TRUE(formatText(en.value("ids_videozoomfloat"), {150.0}).contains(QStringLiteral("150%")));
    const QString range = formatText(en.value("ids_exptimeoutofrange"), {QStringLiteral("1us"), QStringLiteral("5s")});
    // The lower bound must appear before the upper one, in the order the values were passed.
    EXPECT_LT(range.indexOf(QStringLiteral("1us")), range.indexOf(QStringLiteral("5s")));
    EXPECT_TRUE(formatText(en.value("ids_bits"), {12}).contains(QStringLiteral("12")));
    EXPECT_TRUE(formatText(en.value("ids_calibratedlgmagnificationexists"), {QStringLiteral("10X")})
                    .contains(QStringLiteral("10X")));
    const QString saved = formatText(en.value("ids_recordsaved"), {QStringLiteral("a.mp4"), 300, 2});
    // Spaces on both sides keep 300 and 2 from matching inside a longer number or the file name.
    EXPECT_TRUE(saved.contains(QStringLiteral("a.mp4")) && saved.contains(QStringLiteral(" 300 "))
                && saved.contains(QStringLiteral(" 2 ")));
    const QString stopped = formatText(en.value("ids_recordwritefail"), {QStringLiteral("a.ser"), 6, 1});
    EXPECT_TRUE(stopped.contains(QStringLiteral("a.ser")) && stopped.contains(QStringLiteral(" 6 "))
                && stopped.contains(QStringLiteral(" 1 ")));
    // After filling, no printf-style conversion may remain in any of these texts.
    for (const QString& filled :
         {miscte, calib, range, saved, stopped, formatText(en.value("ids_bits"), {12}),
          formatText(en.value("ids_videozoomfloat"), {150.0}),
          formatText(en.value("ids_calibratedlgmagnificationexists"), {QStringLiteral("10X")})})
        EXPECT_FALSE(filled.contains(QRegularExpression(QStringLiteral("%[-+ #0-9.]*[a-z]"))))
            << filled.toStdString();
}

}  // namespace
