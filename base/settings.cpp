#include "settings.h"

#include "base/baselog.h"
#include "base/buildconfig.h"
#include "base/settingsfile.h"

#include <QStandardPaths>

namespace {

// The store's file, checked before any store reads a value from it. Its name
// is the one a store under the organisation's and the configuration's names
// has, made here: such a store would open that file, the organisation's file
// and the system's ones the moment it is made, before the check.
QString storeFile()
{
    const QString name = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
                         + QString::fromUtf8(get__APP_ORG_NAME()) + QLatin1Char('/')
                         + QString::fromUtf8(get__CFG_NAME()) + QStringLiteral(".conf");
    return checkedSettingsFile(name);
}

}  // namespace

SettingsStore::SettingsStore()
    : QSettings(storeFile(), QSettings::NativeFormat)
{
}

SettingsStore::~SettingsStore()
{
    SettingsWrite write(fileName());
    sync();
    if (status() == QSettings::AccessError)
        warnNotWritten(lcBase(), fileName(), QStringLiteral("access denied"));
    write.finish();
}

void cfgWrite(const char* group, const char* key, int64_t value)
{
    SettingsStore store;
    store.beginGroup(QString::fromUtf8(group));
    store.setValue(QString::fromUtf8(key), static_cast<qlonglong>(value));
    store.endGroup();
}

int64_t cfgRead(const char* group, const char* key, int64_t def, int64_t minimum, int64_t maximum)
{
    SettingsStore store;
    store.beginGroup(QString::fromUtf8(group));
    int64_t value = store.value(QString::fromUtf8(key), static_cast<qlonglong>(def)).toLongLong();
    store.endGroup();
    if (value > maximum)
        value = maximum;
    else if (value < minimum)
        value = minimum;
    return value;
}

int64_t cfgRead(const char* group, const char* key, const stParam& param)
{
    return cfgRead(group, key, param.value, param.minimum, param.maximum);
}
