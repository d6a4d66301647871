#include "maploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QXmlStreamReader>

MapLoader* g_ml = nullptr;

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

// Read as a stream, so that neither the depth nor the size of a file can
// exhaust the stack: the texts are collected per group in one pass and taken
// only when the whole file parsed, in the group order all, string, dialog,
// menu. Of each group only the first element counts, and of it only its
// direct children (and in dialog, the direct children of its dlg children).
void MapLoader::loadXML(const QString& path, bool keepExisting)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;

    static const QLatin1String groups[] = {QLatin1String("all"), QLatin1String("string"), QLatin1String("dialog"),
                                           QLatin1String("menu")};
    const int kDialog = 2;
    const int kGroups = 4;
    QList<QPair<QString, QString>> found[kGroups];
    // The depth at which each group's first element is open; -1 before it
    // opens, -2 once it closed.
    int groupDepth[kGroups] = {-1, -1, -1, -1};
    int dlgDepth = -1;  // the open dlg among the dialog's children
    QString dialogName;
    int depth = 0;

    QXmlStreamReader xml(&file);
    // Names are compared whole, prefixes included, as written.
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            for (int& d : groupDepth) {
                if (d == depth)
                    d = -2;
            }
            if (dlgDepth == depth)
                dlgDepth = -1;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.qualifiedName();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("str")) {
            const QString id = attributes.value(QLatin1String("id")).toString();
            const QString text = attributes.value(QLatin1String("val")).toString();
            for (int g = 0; g < kGroups; ++g) {
                if (groupDepth[g] >= 0 && groupDepth[g] == depth - 1)
                    found[g].append({id, text});
            }
            if (dlgDepth >= 0 && dlgDepth == depth - 1)
                found[kDialog].append({dialogName + QLatin1Char('.') + id, text});
        } else if (name == QLatin1String("dlg") && groupDepth[kDialog] >= 0 && groupDepth[kDialog] == depth - 1) {
            dlgDepth = depth;
            dialogName = attributes.value(QLatin1String("id")).toString();
        }
        for (int g = 0; g < kGroups; ++g) {
            if (groupDepth[g] == -1 && name == groups[g])
                groupDepth[g] = depth;
        }
        ++depth;
    }
    file.close();
    if (xml.hasError())
        return;

    for (const auto& group : found) {
        for (const auto& entry : group)
            insert(entry.first, entry.second, keepExisting);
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
