#include "testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace testenv {

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

bool copyInto(const QStringList& files, const QString& folder)
{
    bool ok = true;
    for (const QString& file : files)
        ok = QFile::copy(file, folder + "/" + QFileInfo(file).fileName()) && ok;
    return ok;
}

}  // namespace testenv
