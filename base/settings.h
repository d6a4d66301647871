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
// goes, through SettingsWrite; a store that could not be written is told
// (SettingsNotice), and logged with the system's reason, each reason once
// until a write goes through again.
class SettingsStore : public QSettings {
public:
    SettingsStore();
    ~SettingsStore() override;

    // Writes the store's changes now, in place of the write when it goes,
    // and leaves it at the top level of its groups; false when they are not
    // kept. Changes made after it are not written.
    bool write();

private:
    bool m_refusalTold = false;
    bool m_written = false;
};

// The store's file by its name, as the store finds it (unchecked).
QString settingsFileName();

// The file an earlier session's settings were written to beside the store's
// file while another program held its lock, the latest of them (the older
// ones are removed; this session's own is kept), or an empty text. Nothing
// reads it: the user is told.
QString unsavedSettingsFile();

// The changes of one piece of work, written to the file once when it ends (a
// close saves some sixty values through as many calls, and each write of the
// file flushes it to the disk three times). While one lives on a thread,
// cfgWrite and cfgRead on that thread and every batch made there join it; the
// outermost writes.
// Its store holds the file's values as they were when it began, with its own
// changes; at its end only what it changed goes to the file, through one
// SettingsStore. Before that write it waits for the store's lock at most
// lockWait(): another program that keeps the lock (the store's own wait has
// no end) gets the batch's settings written beside the file instead, and the
// user is told. That file is the session's one: each later batch that finds
// the lock kept writes it again, whole, with every change of the session
// that has not reached the store's file. Until they reach it, those changes
// are part of what every batch begins with, and the next batch that writes
// the store's file takes them there.
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    QSettings& store();

    // The longest wait for the store's lock (tests shorten it).
    static int lockWait();
    static void setLockWait(int milliseconds);

    struct State;

private:
    State* m_state;
    bool m_outermost;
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
