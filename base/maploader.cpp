#include "maploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>

MapLoader* g_ml = nullptr;

namespace {

QString attribute(const QDomElement& e, const char* name)
{
    return e.attribute(QString::fromLatin1(name));
}

}  // namespace

MapLoader::MapLoader()
{
    g_ml = this;
}

MapLoader::~MapLoader()
{
    if (g_ml == this)
        g_ml = nullptr;
}

void MapLoader::init(const QString& language)
{
    init(language, QCoreApplication::applicationDirPath());
}

void MapLoader::init(const QString& language, const QString& programDir)
{
    // Without an "i18n" folder the files are looked for beside the program.
    QDir dir(programDir);
    dir.cd(QStringLiteral("i18n"));

    loadXML(dir.filePath(language + QStringLiteral(".xml")), false);
    if (language != QLatin1String("en"))
        loadXML(dir.filePath(QStringLiteral("en.xml")), true);
}

void MapLoader::loadXML(const QString& path, bool keepExisting)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument doc;
    const bool parsed = doc.setContent(&file);
    file.close();
    if (!parsed)
        return;

    static const char* const groups[] = {"all", "string", "dialog", "menu"};
    for (const char* group : groups) {
        const QDomNodeList found = doc.elementsByTagName(QString::fromLatin1(group));
        if (found.isEmpty())
            continue;
        const bool isDialog = qstrcmp(group, "dialog") == 0;
        for (QDomElement e = found.at(0).firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() == QLatin1String("str")) {
                insert(attribute(e, "id"), attribute(e, "val"), keepExisting);
            } else if (isDialog && e.tagName() == QLatin1String("dlg")) {
                const QString dialogName = attribute(e, "id");
                for (QDomElement s = e.firstChildElement(QStringLiteral("str")); !s.isNull();
                     s = s.nextSiblingElement(QStringLiteral("str")))
                    insert(dialogName + QLatin1Char('.') + attribute(s, "id"), attribute(s, "val"), keepExisting);
            }
        }
    }
}

void MapLoader::insert(const QString& id, const QString& text, bool keepExisting)
{
    if (keepExisting && m_map.contains(id))
        return;
    m_map.insert(id, text);
}

const QString& MapLoader::value(const char* id) const
{
    static const QString empty;
    const auto it = m_map.constFind(QString::fromUtf8(id));
    return it == m_map.constEnd() ? empty : it.value();
}
