#include "qttranslation.h"

#include "base/globals.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

// The name of Qt's translation file for a language code of the options
// ("de" gives "qtbase_de", "hans" gives "qtbase_zh_CN").
QString qtTranslationName(const QString& language)
{
    // Our codes are Qt's locale names except for these.
    static const struct {
        const char* code;
        const char* locale;
    } kRenamed[] = {{"hans", "zh_CN"}, {"hant", "zh_TW"}, {"ptbr", "pt_BR"}};
    QString locale = language;
    for (const auto& r : kRenamed) {
        if (language == QLatin1String(r.code))
            locale = QLatin1String(r.locale);
    }
    return QStringLiteral("qtbase_") + locale;
}

}  // namespace

bool installQtTranslation(const QString& language)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Only the codes the options offer: the stored code is read from the settings file.
    if (!isOfferedLanguage(language) || language == QLatin1String("en"))
        return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (!translator->load(qtTranslationName(language), folder)
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
