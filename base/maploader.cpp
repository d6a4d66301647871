#include "maploader.h"

#include "base/baselog.h"
#include "base/filekind.h"
#include "base/globals.h"
#include "base/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>

MapLoader* g_ml = nullptr;

const QString MapLoader::kBuiltInEnglish = QStringLiteral(":/texts/en.xml");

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

void MapLoader::init(const QString& requested, const QString& programDir)
{
    // Without an "i18n" folder the files are looked for beside the program.
    QDir dir(programDir);
    dir.cd(QStringLiteral("i18n"));

    // The code names a file in that folder: only the program's own codes do
    // (a stored "../../x" would name any file on the disk).
    QString language = requested;
    if (!isOfferedLanguage(language)) {
        qCWarning(lcBase, "language \"%s\" is none of the program's; English texts are used",
                  qUtf8Printable(language.left(200)));
        language = QStringLiteral("en");
    }
    const QString own = dir.filePath(language + QStringLiteral(".xml"));
    if (!loadXML(own, false) && !QFileInfo::exists(own))
        qCWarning(lcBase, "language file %s is missing; English texts are used", qUtf8Printable(own));
    if (language != QLatin1String("en"))
        loadXML(dir.filePath(QStringLiteral("en.xml")), true);
    initResources();
    loadXML(kBuiltInEnglish, true);
}

// Read as a stream, so that neither the depth nor the size of a file can
// exhaust the stack: the texts are collected per group in one pass and taken
// only when the whole file parsed, in the group order all, string, dialog,
// menu. Of each group only the first element counts, and of it only its
// direct children (and in dialog, the direct children of its dlg children).
bool MapLoader::loadXML(const QString& path, bool keepExisting)
{
    QFile file(path);
    // The program's resources are no files of the disk; a file of the disk is
    // opened only when it is a regular file (a FIFO's open would wait for good).
    const bool resource = path.startsWith(QLatin1Char(':'));
    const FileKind kind = resource ? FileKind::Regular : openRegularFile(path, file);
    if (kind == FileKind::Missing)
        return false;
    if (kind != FileKind::Regular) {
        qCWarning(lcBase, "language file %s is %s, no regular file; it is not opened and English texts are used",
                  qUtf8Printable(path), fileKindName(kind));
        return false;
    }
    if (resource ? !file.open(QIODevice::ReadOnly) : !file.isOpen()) {
        const QString why = resource ? file.errorString() : QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcBase, "language file %s cannot be read: %s; English texts are used", qUtf8Printable(path),
                  qUtf8Printable(why));
        return false;
    }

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
            // Cut before it is copied: a text of megabytes would cost every
            // widget that shows it.
            const QStringRef val = attributes.value(QLatin1String("val"));
            if (val.size() > kMaxTextLength)
                qCWarning(lcBase, "language file %s, line %lld: the text of %s is %d characters long; its first %d "
                                  "are kept", qUtf8Printable(path), xml.lineNumber(), qUtf8Printable(id.left(200)),
                          val.size(), kMaxTextLength);
            const QString text = val.left(kMaxTextLength).toString();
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
    if (xml.hasError()) {
        qCWarning(lcBase, "language file %s does not parse (line %lld, column %lld: %s); it is not used and "
                          "English texts are used", qUtf8Printable(path), xml.lineNumber(), xml.columnNumber(),
                  qUtf8Printable(xml.errorString()));
        return false;
    }

    for (const auto& group : found) {
        for (const auto& entry : group)
            insert(entry.first, entry.second, keepExisting);
    }
    return true;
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
