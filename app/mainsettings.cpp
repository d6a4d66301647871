/*
 * Reads and writes the main window's settings: the work folder, trigger mode, calibrations, panel
 * width, the save rules for images and videos, the trigger I/O values, the language, the measure
 * column flags and the default shape styles. loadSettings falls back to a default for each missing
 * key and bounds the values it can check. saveSettings writes the same keys back and clears each
 * array before rewriting it. SettingsNoticeBox receives notices about the settings file from any
 * thread, holds them until the texts are loaded and shows at most one box per kind, using
 * settingsNoticeText for the wording.
 */
#include "mainsettings.h"

#include "app/applog.h"
#include "base/columns.h"
#include "base/globals.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "base/shapenames.h"
#include "base/textformat.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace {

// Each index in the shape property array doubles as the eShapeType whose default colour is used
// when none is stored.
const int kShapePropertyCount = 25;

QString measureStateKey(const QString& column)
{
    return QStringLiteral("MeasureState_") + column;
}

// The save rules of one kind, under keys such as "SavePath_Image".
void readSaveRules(QSettings& s, const QString& kind, QStandardPaths::StandardLocation folder, QString& path,
                   int& subPath, QString& prefix, int& rules, int& type)
{
    path = s.value(QStringLiteral("SavePath") + kind, QStandardPaths::writableLocation(folder)).toString();
    subPath = s.value(QStringLiteral("SaveSubPath") + kind, 0).toInt();
    prefix = s.value(QStringLiteral("SavePrefix") + kind, QString()).toString();
    // Missing keys give an empty prefix, a type and sub-path of 0 and rules of 4. The path
    // defaults to the platform's writable folder for the location given: pictures for images,
    // movies for videos.
    rules = s.value(QStringLiteral("SaveRules") + kind, 4).toInt();
    type = s.value(QStringLiteral("SaveType") + kind, 0).toInt();
}

void writeSaveRules(QSettings& s, const QString& kind, const QString& path, int subPath, const QString& prefix,
                    int rules, int type)
{
    s.setValue(QStringLiteral("SavePath") + kind, path);
    s.setValue(QStringLiteral("SaveSubPath") + kind, subPath);
    s.setValue(QStringLiteral("SavePrefix") + kind, prefix);
    s.setValue(QStringLiteral("SaveRules") + kind, rules);
    s.setValue(QStringLiteral("SaveType") + kind, type);
}

// The colour under "DefaultColor" of the current array entry, or def when
// none is stored or what is stored is no colour.
QColor storedColour(const QSettings& s, const QColor& def)
{
    const QVariant stored = s.value(QStringLiteral("DefaultColor"));
    const QColor colour = stored.value<QColor>();
    if (colour.isValid())
        return colour;
    // An absent key returns def silently; only a stored value that does not convert to a colour
    // logs a warning.
    if (stored.isValid())
        qCWarning(lcApp, "settings: %s is no colour; its default is used",
                  qUtf8Printable(s.group() + QStringLiteral("/DefaultColor")));
    return def;
}

}  // namespace

QString languageCodeFor(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Bulgarian: return QStringLiteral("bg");
    case QLocale::Catalan: return QStringLiteral("ca");
    // Chinese is split by region: Hong Kong, Macau and Taiwan get "hant", and every other region
    // gets "hans".
    case QLocale::Chinese:
        switch (locale.country()) {
        case QLocale::HongKong:
        case QLocale::Macau:
        case QLocale::Taiwan:
            return QStringLiteral("hant");
        default:
            return QStringLiteral("hans");
        }
    case QLocale::French: return QStringLiteral("fr");
    case QLocale::German: return QStringLiteral("de");
    case QLocale::Indonesian: return QStringLiteral("id");
    case QLocale::Italian: return QStringLiteral("it");
    case QLocale::Japanese: return QStringLiteral("ja");
    case QLocale::Korean: return QStringLiteral("ko");
    case QLocale::Polish: return QStringLiteral("pl");
    case QLocale::Portuguese:
        return locale.country() == QLocale::Brazil ? QStringLiteral("ptbr") : QStringLiteral("pt");
    case QLocale::Russian: return QStringLiteral("ru");
    case QLocale::Spanish: return QStringLiteral("es");
    case QLocale::Thai: return QStringLiteral("th");
    case QLocale::Turkish: return QStringLiteral("tr");
    case QLocale::Ukrainian: return QStringLiteral("uk");
    // English and every unlisted language fall back to "en".
    default: return QStringLiteral("en");
    }
}

void MainSettings::loadSettings()
{
    SettingsStore s;
    m_workDir = s.value(QStringLiteral("DefaultWorkDir"), QDir::homePath()).toString();
    m_triggerShowMode = static_cast<eTriggerShowMode>(s.value(QStringLiteral("Trigger_ShowMode"), 0).toInt());
    m_calibrationIndex = s.value(QStringLiteral("CalibrationIndex"), 1).toInt();
    m_withLayer = s.value(QStringLiteral("MeasureWithLayer"), true).toBool();
    // Clamped to [DpiScale(360), DpiScale(640)], so a stored width outside that range is pulled
    // in.
    m_panelWidth = qBound(DpiScale(360), s.value(QStringLiteral("PanelWidth"), DpiScale(360)).toInt(),
                          DpiScale(640));

    readSaveRules(s, QStringLiteral("_Image"), QStandardPaths::PicturesLocation, m_saveParam.imagePath,
                  m_saveParam.imageSubPath, m_saveParam.imagePrefix, m_saveParam.imageRules,
                  m_saveParam.imageType);
    readSaveRules(s, QStringLiteral("_Video"), QStandardPaths::MoviesLocation, m_saveParam.videoPath,
                  m_saveParam.videoSubPath, m_saveParam.videoPrefix, m_saveParam.videoRules,
                  m_saveParam.videoType);

    IOParam& io = m_ioParam;
    io.debouncerIso = s.value(QStringLiteral("DebouncerTime_ISO"), 0).toInt();
    io.debouncerGpio0 = s.value(QStringLiteral("DebouncerTime_G0"), 0).toInt();
    io.triggerDelay = s.value(QStringLiteral("TriggerDelay"), 0).toInt();
    io.strobeDelayTime = s.value(QStringLiteral("StrobeDelayTime"), 0).toInt();
    io.strobeDuration = s.value(QStringLiteral("StrobeDuration"), 0).toInt();
    io.counterValue = s.value(QStringLiteral("CounterValue"), 0).toInt();
    io.userValue = s.value(QStringLiteral("UserValue"), 0).toInt();

    // The code names the language file: only the program's own are taken.
    const QVariant language = s.value(QStringLiteral("SettingLang"));
    m_language = language.toString();
    if (!isOfferedLanguage(m_language)) {
        const QString fallback = languageCodeFor(QLocale::system());
        // Warns only when a value was stored and it is not an empty string; a missing key or an
        // empty string falls back quietly. The logged value is cut to 200 characters.
        if (language.isValid() && (language.userType() != QMetaType::QString || !m_language.isEmpty()))
            qCWarning(lcApp, "settings: SettingLang \"%s\" is none of the program's languages; %s is used",
                      qUtf8Printable(m_language.left(200)), qUtf8Printable(fallback));
        m_language = fallback;
    }

    // Settings an earlier session could not write to the file wait beside it,
    // unread: the user is told once where they are.
    m_unsavedTold = s.value(QStringLiteral("UnsavedSettingsTold")).toString();
    // m_unsavedTold holds the file name already reported and is saved back, so the same aside file
    // is reported once across sessions; a file with another name is reported again.
    const QString unsaved = unsavedSettingsFile();
    if (!unsaved.isEmpty() && QFileInfo(unsaved).fileName() != m_unsavedTold) {
        qCWarning(lcApp, "settings: another program held %s when an earlier session ended; that session's "
                         "settings were written to %s, which is not read",
                  qUtf8Printable(settingsFileName()), qUtf8Printable(unsaved));
        tellSettingsNotice({SettingsNotice::KeptAsideBefore, SettingsNotice::Locked, 0, settingsFileName(), unsaved});
        m_unsavedTold = QFileInfo(unsaved).fileName();
    }

    m_measureStates.clear();
    // One flag per column name from getInfoList(false), each true when nothing is stored.
    for (const QString& column : getInfoList(false))
        m_measureStates << s.value(measureStateKey(column), true).toBool();

    // Always 25 entries, whatever count is stored.
    m_shapeProps.clear();
    s.beginReadArray(QStringLiteral("Default_Property"));
    for (int i = 0; i < kShapePropertyCount; ++i) {
        s.setArrayIndex(i);
        tagShapeProperty prop;
        prop.type = i;
        prop.lineColor = storedColour(s, getDefColor(static_cast<eShapeType>(i)));
        prop.lineWidth = s.value(QStringLiteral("DefaultWidth"), 0).toInt();
        prop.lineStyle = s.value(QStringLiteral("DefaultStyle"), 0).toInt();
        m_shapeProps << prop;
    }
    s.endArray();

    // The stored size is a claim: only written entries count, and no more
    // than the longest list kept.
    m_calibrations.clear();
    // Entries with no keys are skipped, so the list can be shorter than the stored size and later
    // entries move up. For example, a stored size of 3 with index 1 empty loads two calibrations,
    // at indices 0 and 1.
    const int count = qBound(0, s.beginReadArray(QStringLiteral("Calibration")), kMaxCalibrations);
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        if (s.childKeys().isEmpty())
            continue;
        Calibration c;
        c.name = s.value(QStringLiteral("Magnification"), QString()).toString();
        c.resolution = s.value(QStringLiteral("Resolution"), 0.0).toDouble();
        c.unit = s.value(QStringLiteral("Unit"), 0).toInt();
        m_calibrations << c;
    }
    s.endArray();
}

void MainSettings::saveSettings() const
{
    SettingsBatch batch;
    QSettings& s = batch.store();
    s.setValue(QStringLiteral("DefaultWorkDir"), m_workDir);
    s.setValue(QStringLiteral("Trigger_ShowMode"), static_cast<int>(m_triggerShowMode));
    s.setValue(QStringLiteral("CalibrationIndex"), m_calibrationIndex);
    s.setValue(QStringLiteral("MeasureWithLayer"), m_withLayer);
    s.setValue(QStringLiteral("PanelWidth"), m_panelWidth);

    const SSParam& p = m_saveParam;
    writeSaveRules(s, QStringLiteral("_Image"), p.imagePath, p.imageSubPath, p.imagePrefix, p.imageRules,
                   p.imageType);
    writeSaveRules(s, QStringLiteral("_Video"), p.videoPath, p.videoSubPath, p.videoPrefix, p.videoRules,
                   p.videoType);

    const IOParam& io = m_ioParam;
    s.setValue(QStringLiteral("DebouncerTime_ISO"), io.debouncerIso);
    s.setValue(QStringLiteral("DebouncerTime_G0"), io.debouncerGpio0);
    s.setValue(QStringLiteral("TriggerDelay"), io.triggerDelay);
    s.setValue(QStringLiteral("StrobeDelayTime"), io.strobeDelayTime);
    s.setValue(QStringLiteral("StrobeDuration"), io.strobeDuration);
    s.setValue(QStringLiteral("CounterValue"), io.counterValue);
    s.setValue(QStringLiteral("UserValue"), io.userValue);

    s.setValue(QStringLiteral("SettingLang"), m_language);
    // Removed rather than written empty, so an empty value leaves no key behind.
    if (m_unsavedTold.isEmpty())
        s.remove(QStringLiteral("UnsavedSettingsTold"));
    else
        s.setValue(QStringLiteral("UnsavedSettingsTold"), m_unsavedTold);

    // A list of another length would shift the flags onto the wrong columns.
    const QStringList columns = getInfoList(false);
    if (m_measureStates.size() == columns.size()) {
        for (int i = 0; i < columns.size(); ++i)
            s.setValue(measureStateKey(columns.at(i)), m_measureStates.at(i));
    }

    s.beginWriteArray(QStringLiteral("Default_Property"));
    // Clears every key under the array's group first, so entries beyond the new size from an
    // earlier, longer list do not remain.
    s.remove(QString());
    for (int i = 0; i < m_shapeProps.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("DefaultColor"), m_shapeProps.at(i).lineColor);
        s.setValue(QStringLiteral("DefaultWidth"), m_shapeProps.at(i).lineWidth);
        s.setValue(QStringLiteral("DefaultStyle"), m_shapeProps.at(i).lineStyle);
    }
    s.endArray();

    if (m_calibrations.size() > kMaxCalibrations)
        qCWarning(lcApp, "settings: %d calibrations; the last %d are not kept", int(m_calibrations.size()),
                  int(m_calibrations.size()) - kMaxCalibrations);
    // Only the first kMaxCalibrations entries are written, matching the bound loadSettings
    // applies, and each name is cut to kMaxCalibrationName characters.
    const int kept = qMin(int(m_calibrations.size()), kMaxCalibrations);
    s.beginWriteArray(QStringLiteral("Calibration"));
    s.remove(QString());
    for (int i = 0; i < kept; ++i) {
        const QString& name = m_calibrations.at(i).name;
        if (name.size() > kMaxCalibrationName)
            qCWarning(lcApp, "settings: calibration %d's name is cut to %d characters", i + 1, kMaxCalibrationName);
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("Magnification"), name.left(kMaxCalibrationName));
        s.setValue(QStringLiteral("Resolution"), m_calibrations.at(i).resolution);
        s.setValue(QStringLiteral("Unit"), m_calibrations.at(i).unit);
    }
    s.endArray();
}

QString settingsNoticeText(const SettingsNotice& notice)
{
    QString reason;
    switch (notice.reason) {
    case SettingsNotice::Damaged: reason = g_ml->value("ids_settingsdamaged"); break;
    case SettingsNotice::NotRegular: reason = g_ml->value("ids_settingsnotfile"); break;
    case SettingsNotice::SystemError:
        // An error number of 0 gives the ids_settingsunknown text instead of strerror's message.
        reason = notice.error != 0 ? QString::fromLocal8Bit(std::strerror(notice.error))
                                   : g_ml->value("ids_settingsunknown");
        break;
    case SettingsNotice::Locked: reason = g_ml->value("ids_settingslocked"); break;
    }
    const QString file = QDir::toNativeSeparators(notice.file);
    const QString aside = QDir::toNativeSeparators(notice.aside);
    // Each kind picks its own template and arguments. NotKept breaks out to the final template,
    // which takes the file and the reason.
    switch (notice.kind) {
    case SettingsNotice::SetAside: return formatText(g_ml->value("ids_settingsaside"), {file, reason, aside});
    case SettingsNotice::KeptAside: return formatText(g_ml->value("ids_settingskeptaside"), {file, aside});
    case SettingsNotice::KeptAsideBefore: return formatText(g_ml->value("ids_settingsunsaved"), {file, aside});
    case SettingsNotice::NotKept: break;
    }
    return formatText(g_ml->value("ids_settingsnotkept"), {file, reason});
}

SettingsNoticeBox::SettingsNoticeBox(QWidget* window)
    : m_window(window)
{
    // The box registers itself to receive every settings notice; the destructor unregisters it so
    // that no notice reaches a destroyed box.
    setSettingsNoticeFunction([this](const SettingsNotice& notice) { tell(notice); });
}

SettingsNoticeBox::~SettingsNoticeBox()
{
    setSettingsNoticeFunction(nullptr);
}

void SettingsNoticeBox::textsLoaded()
{
    m_textsLoaded = true;
    if (m_waiting.isEmpty() || !m_window)
        return;
    // The waiting notices are deferred to the window's event loop rather than shown inside the
    // caller. The list is copied and cleared first, so it is empty while the boxes are open.
    QTimer::singleShot(0, m_window, [this] {
        const QList<SettingsNotice> waiting = m_waiting;
        m_waiting.clear();
        for (const SettingsNotice& notice : waiting)
            show(notice);
    });
}

void SettingsNoticeBox::tell(const SettingsNotice& notice)
{
    // Without a window, notices are dropped.
    if (!m_window)
        return;
    // A notice from another thread is re-posted to the window's thread, where this same method
    // handles it.
    if (QThread::currentThread() != m_window->thread()) {
        QMetaObject::invokeMethod(m_window, [this, notice] { tell(notice); }, Qt::QueuedConnection);
        return;
    }
    // Notices that arrive before textsLoaded wait in m_waiting, and textsLoaded shows them.
    if (m_textsLoaded)
        show(notice);
    else
        m_waiting << notice;
}

void SettingsNoticeBox::show(const SettingsNotice& notice)
{
    // Shows one box per kind for this object's lifetime: a second notice of the same kind is not
    // shown, even if it is about another file.
    if (m_told.contains(notice.kind))
        return;
    m_told.insert(notice.kind);
    LxMessageBox(m_window, settingsNoticeText(notice), MSG_OK, MSG_OK).display();
}
