#include "settings.h"

#include "base/baselog.h"
#include "base/buildconfig.h"

SettingsStore::SettingsStore()
    : QSettings(QString::fromUtf8(get__APP_ORG_NAME()), QString::fromUtf8(get__CFG_NAME()))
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
