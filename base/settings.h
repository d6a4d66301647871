// The per-user settings store and the single-value access of the cameras and
// panels. Every access opens its own store object, so no object is shared
// between threads.
#ifndef KELVRIX_SETTINGS_H
#define KELVRIX_SETTINGS_H

#include "base/records.h"

#include <QSettings>

#include <cstdint>

// The store under the build's organisation and configuration names: that one
// file, checked first (base/settingsfile.h), without the organisation's or
// the system's files behind it, which are never opened. It writes when it
// goes, through SettingsWrite; a store that could not be written is logged.
class SettingsStore : public QSettings {
public:
    SettingsStore();
    ~SettingsStore() override;
};

// Stores one integer under group/key.
void cfgWrite(const char* group, const char* key, int64_t value);
// Reads one integer, the default for a missing key and 0 for a stored text
// that is no number; the result is limited: above the maximum gives the
// maximum, otherwise below the minimum gives the minimum.
int64_t cfgRead(const char* group, const char* key, int64_t def, int64_t minimum, int64_t maximum);
// The same with the record's value as default and its limits.
int64_t cfgRead(const char* group, const char* key, const stParam& param);

#endif
