// The shipped language files. Every language the options offer has its own
// file beside en.xml, and that file alone carries a text for every English id:
// the program falls back to English id by id, so a gap would not fail, it
// would quietly show English in the middle of another language. Each text
// takes the same values, in the same order, as its English text, because the
// callers fill them by position.
#include "base/columns.h"
#include "base/globals.h"
#include "base/maploader.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QString i18nDir()
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../i18n"));
}

QString fileOf(const char* code)
{
    return i18nDir() + QLatin1Char('/') + QLatin1String(code) + QStringLiteral(".xml");
}

// The ids a file names, in file order, spelt as the program looks them up:
// a dialog's texts as "IDD_NAME.item".
QStringList idsOf(const QDomDocument& doc)
{
    QStringList ids;
    const QDomNodeList strs = doc.elementsByTagName(QStringLiteral("str"));
    for (int i = 0; i < strs.size(); ++i) {
        const QDomElement e = strs.at(i).toElement();
        const QDomElement parent = e.parentNode().toElement();
        const QString prefix = parent.tagName() == QLatin1String("dlg")
                                   ? parent.attribute(QStringLiteral("id")) + QLatin1Char('.')
                                   : QString();
        ids << prefix + e.attribute(QStringLiteral("id"));
    }
    return ids;
}

// What a text passes on to its caller besides words: printf conversions
// ("%s", "%.0f", "%%"), numbered arguments ("%1") and the escaped line breaks
// the caller turns into real ones ("\r\n"), in order.
std::string valuesOf(const QString& text)
{
    static const QRegularExpression token(
        QStringLiteral(R"(%%|%[-+ #0]*[0-9]*(?:\.[0-9]*)?[a-zA-Z]|%[0-9]+|\\[rnt])"));
    QStringList found;
    auto it = token.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    return found.join(QLatin1Char(' ')).toStdString();
}

struct LoadedFile {
    QString error;  // empty when the file was read
    QStringList ids;
};

LoadedFile load(const QString& path)
{
    LoadedFile loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.error = QStringLiteral("cannot be read");
        return loaded;
    }
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&file, &message, &line, &column)) {
        loaded.error = QStringLiteral("does not parse at %1:%2: %3").arg(line).arg(column).arg(message);
        return loaded;
    }
    loaded.ids = idsOf(doc);
    return loaded;
}

std::vector<std::string> offeredCodes()
{
    std::vector<std::string> codes;
    for (const LangEntry& entry : g_langarr)
        codes.emplace_back(entry.code);
    return codes;
}

TEST(ShippedLanguages, EveryOfferedLanguageShipsAFile)
{
    QStringList missing;
    for (const LangEntry& entry : g_langarr) {
        if (!QFileInfo::exists(fileOf(entry.code)))
            missing << QLatin1String(entry.code) + QStringLiteral(".xml");
    }
    EXPECT_TRUE(missing.isEmpty()) << "missing in i18n/: " << missing.join(QStringLiteral(", ")).toStdString();
}

class LanguageFile : public ::testing::TestWithParam<std::string> {};

TEST_P(LanguageFile, CarriesEveryEnglishTextWithItsValues)
{
    const char* code = GetParam().c_str();
    const QString path = fileOf(code);
    if (!QFileInfo::exists(path)) {
        GTEST_SKIP() << GetParam() << ".xml is missing (reported by ShippedLanguages.EveryOfferedLanguageShipsAFile)";
    }

    const LoadedFile english = load(fileOf("en"));
    ASSERT_TRUE(english.error.isEmpty()) << "en.xml " << english.error.toStdString();
    const LoadedFile own = load(path);
    ASSERT_TRUE(own.error.isEmpty()) << GetParam() << ".xml " << own.error.toStdString();

    // The texts as the program reads them, from this file alone. The table
    // made last becomes the program's own, which the column helpers below read.
    MapLoader* const previous = g_ml;
    MapLoader en;
    en.loadXML(fileOf("en"), false);
    MapLoader texts;
    texts.loadXML(path, false);

    const QSet<QString> englishIds(english.ids.begin(), english.ids.end());
    for (const QString& id : own.ids)
        EXPECT_TRUE(englishIds.contains(id)) << id.toStdString() << " is no id of en.xml";
    for (const QString& id : english.ids) {
        const QByteArray key = id.toUtf8();
        const QString& text = texts.value(key.constData());
        const QString& source = en.value(key.constData());
        EXPECT_FALSE(text.trimmed().isEmpty()) << id.toStdString() << " has no text";
        EXPECT_EQ(valuesOf(text), valuesOf(source)) << id.toStdString() << ": " << text.toStdString();
        // A '&' in a button or tab text marks a shortcut key.
        EXPECT_TRUE(source.contains(QLatin1Char('&')) || !text.contains(QLatin1Char('&')))
            << id.toStdString() << ": " << text.toStdString();
    }

    // The result table and the tab titles tell these texts apart by their
    // wording, so two of them may not read the same in any language.
    const QStringList columns = getInfoList(true);
    const QStringList tabs = {texts.value("ids_edf"), texts.value("ids_stitch")};
    g_ml = previous;
    for (const QStringList& group : {columns, tabs}) {
        const QSet<QString> distinct(group.begin(), group.end());
        EXPECT_EQ(distinct.size(), group.size()) << group.join(QStringLiteral(" | ")).toStdString();
    }
}

// The language list shows every language in its own script, and each file
// is read in its own: the installed fonts draw every letter of them, so that
// no name or label turns into empty boxes.
TEST(ShippedLanguages, InstalledFontsDrawEveryLanguage)
{
    QString letters;
    for (const LangEntry& entry : g_langarr) {
        letters += QString::fromUtf8(entry.name);
        QFile file(fileOf(entry.code));
        if (file.open(QIODevice::ReadOnly))
            letters += QString::fromUtf8(file.readAll());
    }
    QSet<uint> wanted;
    for (uint ucs4 : letters.toUcs4()) {
        if (!QChar::isSpace(ucs4) && QChar::category(ucs4) != QChar::Other_Control)
            wanted.insert(ucs4);
    }

    std::vector<QFontMetrics> fonts;
    for (const QString& family : QFontDatabase().families())
        fonts.emplace_back(QFont(family));
    QStringList undrawn;
    for (uint ucs4 : wanted) {
        const bool drawn = std::any_of(fonts.begin(), fonts.end(),
                                       [ucs4](const QFontMetrics& font) { return font.inFontUcs4(ucs4); });
        if (!drawn)
            undrawn << QStringLiteral("U+%1").arg(ucs4, 4, 16, QLatin1Char('0')).toUpper();
    }
    std::sort(undrawn.begin(), undrawn.end());
    EXPECT_TRUE(undrawn.isEmpty()) << "no installed font draws " << undrawn.mid(0, 20).join(QLatin1Char(' ')).toStdString()
                                   << " (scripts/deps installs the fonts)";
}

INSTANTIATE_TEST_SUITE_P(Offered, LanguageFile, ::testing::ValuesIn(offeredCodes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
