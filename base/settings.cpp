#include "settings.h"

#include "base/baselog.h"
#include "base/buildconfig.h"
#include "base/settingsfile.h"

namespace {

// The store's file, checked before any store reads a value from it. The
// probe only names the file: a store reads a file's text when it opens but
// turns the values of a section into objects only when the section is used.
QString storeFile()
{
    const QSettings probe(QString::fromUtf8(get__APP_ORG_NAME()), QString::fromUtf8(get__CFG_NAME()));
    return checkedSettingsFile(probe.fileName());
}

}  // namespace

SettingsStore::SettingsStore()
    : QSettings(storeFile(), QSettings::NativeFormat)
{
}

SettingsStore::~SettingsStore()
{
    sync();
    if (status() == QSettings::AccessError)
        warnNotWritten(lcBase(), fileName(), QStringLiteral("access denied"));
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
