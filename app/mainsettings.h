// The main window's own settings: read once when the window is built, written
// once when it closes. A base of MainWindow, so that tests can load and save
// them without a window.
#ifndef KELVRIX_MAINSETTINGS_H
#define KELVRIX_MAINSETTINGS_H

#include "base/records.h"
#include "base/settingsfile.h"

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class MainSettings {
public:
    // The longest calibration list read back; a stored size beyond it (or
    // beyond the entries written) is not believed.
    static constexpr int kMaxCalibrations = 1000;
    // The longest calibration name kept: with the list's length it bounds
    // the settings file the program writes.
    static constexpr int kMaxCalibrationName = 256;

    // Reads every key; missing keys take their defaults.
    void loadSettings();
    // Writes every key, in one write of the file (or in the batch open on
    // this thread); arrays are rewritten whole, so removed entries vanish.
    // Calibrations beyond the longest list kept, and names beyond the longest
    // kept, are not written (and logged).
    void saveSettings() const;

    QString m_workDir;              // start folder of the open and export dialogs
    eTriggerShowMode m_triggerShowMode = TRIGGER_SHOW_LIVE;
    int m_calibrationIndex = 0;     // 0 none, n the n-th calibration
    bool m_withLayer = false;       // true: shapes go into a saved file's EXIF block
    int m_panelWidth = 0;           // width of the camera-panel dock
    SSParam m_saveParam;
    IOParam m_ioParam;
    QString m_language;             // language code, one of the program's: names the language file
    QString m_unsavedTold;          // the file of an earlier session's unsaved settings the user was told of
    QList<bool> m_measureStates;    // one per result-table column, true when shown
    QList<tagShapeProperty> m_shapeProps;  // 25, entry i for shape type i
    QList<Calibration> m_calibrations;
};

// The language code for a system locale: a supported language, else "en".
QString languageCodeFor(const QLocale& locale);

// What the user reads about a notice on the settings file.
QString settingsNoticeText(const SettingsNotice& notice);

// Tells the user about the settings file in a message box over the window,
// each kind of notice once a session. Notices that come before the texts are
// loaded (the check runs when the window first reads its settings) wait for
// the window's event loop; those of another thread are handed to the window's.
class SettingsNoticeBox {
public:
    explicit SettingsNoticeBox(QWidget* window);
    ~SettingsNoticeBox();
    SettingsNoticeBox(const SettingsNoticeBox&) = delete;
    SettingsNoticeBox& operator=(const SettingsNoticeBox&) = delete;

    // The texts are loaded: what waited is shown once the event loop runs.
    void textsLoaded();

private:
    void tell(const SettingsNotice& notice);
    void show(const SettingsNotice& notice);

    QPointer<QWidget> m_window;
    bool m_textsLoaded = false;
    QList<SettingsNotice> m_waiting;
    QSet<int> m_told;  // kinds already told
};

#endif
