#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// A hidden name in the same folder, so that the rename never crosses file systems.
QString temporaryBeside(const QFileInfo& target)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.part")
                                 .arg(target.absolutePath(), target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

}  // namespace

bool writeWholeFile(const QString& fileName, const std::function<bool(const QString& path)>& write)
{
    if (fileName.isEmpty())
        return false;
    const QString temporary = temporaryBeside(QFileInfo(fileName));
    if (temporary.isEmpty())
        return false;
    if (!write(temporary)) {
        QFile::remove(temporary);
        return false;
    }
    // rename() replaces an existing file in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}
