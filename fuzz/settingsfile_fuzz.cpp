// Arbitrary bytes as the settings file: the check must take them apart
// without faults, looking at each byte a bounded number of times, and the
// store must then read every value of what the check let through without
// faults and without turning anything into a large object. What the check let
// through passes it again unchanged.
#include "base/settingsfile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where there is such a folder: the check flushes what it
    // rewrites to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kelvrix-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/kelvrix-fuzz-XXXXXX"));
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    const QString path = dir.filePath(QStringLiteral("Kelvrix.conf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            abort();
    }

    // The check's work grows with the file, whatever the file holds.
    const qint64 kLooksPerByte = 16;
    qint64 looks = 0;
    const QString checked = checkSettingsFile(path, &looks);
    if (looks > kLooksPerByte * qint64(size) + 64)
        abort();
    {
        const QSettings store(checked, QSettings::NativeFormat);
        for (const QString& key : store.allKeys()) {
            const QVariant value = store.value(key);
            // The one stored object the program reads, as it reads it.
            if (value.userType() == QMetaType::QColor)
                (void)value.value<QColor>().name();
        }
    }
    const QStringList after = entries(dir.path());
    if (checkSettingsFile(checked) != checked || entries(dir.path()) != after)
        abort();

    for (const QString& name : entries(dir.path()))
        QFile::remove(dir.filePath(name));
    return 0;
}
