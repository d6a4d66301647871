#include "settings.h"

#include "base/baselog.h"
#include "base/buildconfig.h"
#include "base/settingsfile.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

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

// Why the store could not write its file: the folder or the file that cannot
// be written, and the system's reason.
SettingsNotice notWritten(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(folderName.constData(), &st) != 0)
        return {SettingsNotice::NotKept, SettingsNotice::SystemError, errno, folder, QString()};
    if (!S_ISDIR(st.st_mode))
        return {SettingsNotice::NotKept, SettingsNotice::SystemError, ENOTDIR, folder, QString()};
    if (::access(folderName.constData(), W_OK | X_OK) != 0)
        return {SettingsNotice::NotKept, SettingsNotice::SystemError, errno, folder, QString()};
    const bool fileRefuses = ::access(QFile::encodeName(file).constData(), W_OK) != 0 && errno != ENOENT;
    return {SettingsNotice::NotKept, SettingsNotice::SystemError, fileRefuses ? errno : EACCES, file, QString()};
}

// A batch's store is held in memory: its format reads nothing and refuses
// every write, so the store never touches a file of its own.
QSettings::Format memoryFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("batch"), [](QIODevice&, QSettings::SettingsMap&) { return true; },
        [](QIODevice&, const QSettings::SettingsMap&) { return false; });
    return format;
}

// A name no file has, distinct for each batch (stores of one name share
// their values within the process).
QString memoryName()
{
    static QTemporaryDir folder;
    static QAtomicInt count;
    return folder.filePath(QStringLiteral("batch-%1").arg(count.fetchAndAddRelaxed(1)));
}

int& lockWaitMs()
{
    static int wait = 5000;
    return wait;
}

// Whether the store may take its lock now: false when another program keeps
// it through the wait. A lock that cannot be made at all (a folder that cannot
// be written) is no wait: the store's write then fails at once and says why.
// The lock is let go before the store takes it again for its write.
bool lockComesFree(const QString& file, int waitMs)
{
    QLockFile lock(file + QStringLiteral(".lock"));
    if (lock.tryLock(waitMs)) {
        lock.unlock();
        return true;
    }
    return lock.error() != QLockFile::LockFailedError;
}

// Writes every value of the batch beside the file whose lock another program
// keeps; tells the user where they went, or that they are lost.
void keepAside(const QSettings& values, const QString& file)
{
    const QString name = freeNameBeside(file, QStringLiteral("unsaved"));
    {
        QSettings aside(name, QSettings::NativeFormat);
        for (const QString& key : values.allKeys())
            aside.setValue(key, values.value(key));
        aside.sync();
        if (aside.status() == QSettings::NoError) {
            qCWarning(lcBase, "settings file %s stays locked by another program; this session's settings were "
                              "written to %s", qUtf8Printable(file), qUtf8Printable(name));
            tellSettingsNotice({SettingsNotice::KeptAside, SettingsNotice::Locked, 0, file, name});
            return;
        }
    }
    QFile::remove(name);
    qCWarning(lcBase, "settings file %s stays locked by another program, and %s cannot be written; this "
                      "session's settings are not kept", qUtf8Printable(file), qUtf8Printable(name));
    tellSettingsNotice({SettingsNotice::NotKept, SettingsNotice::Locked, 0, file, QString()});
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.userType() == b.userType() && a == b;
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
    if (status() == QSettings::AccessError) {
        warnNotWritten(lcBase(), fileName(), QStringLiteral("access denied"));
        tellSettingsNotice(notWritten(fileName()));
    }
    write.finish();
}

// ---- Batches ----

struct SettingsBatch::State {
    QSettings store{memoryName(), memoryFormat()};
    QMap<QString, QVariant> before;  // the file's values when the batch began
};

namespace {

thread_local SettingsBatch::State* t_batch = nullptr;

}  // namespace

SettingsBatch::SettingsBatch()
    : m_state(t_batch)
    , m_outermost(t_batch == nullptr)
{
    if (!m_outermost)
        return;
    m_state = new State;
    const SettingsStore file;
    for (const QString& key : file.allKeys()) {
        const QVariant value = file.value(key);
        m_state->before.insert(key, value);
        m_state->store.setValue(key, value);
    }
    t_batch = m_state;
}

SettingsBatch::~SettingsBatch()
{
    if (!m_outermost)
        return;
    t_batch = nullptr;
    const std::unique_ptr<State> state(m_state);
    const QSettings& now = state->store;
    QMap<QString, QVariant> changed;
    QStringList removed;
    for (const QString& key : now.allKeys()) {
        const QVariant value = now.value(key);
        const auto was = state->before.constFind(key);
        if (was == state->before.constEnd() || !sameValue(*was, value))
            changed.insert(key, value);
    }
    for (auto it = state->before.constBegin(); it != state->before.constEnd(); ++it) {
        if (!now.contains(it.key()))
            removed << it.key();
    }
    if (changed.isEmpty() && removed.isEmpty())
        return;

    SettingsStore file;
    if (!lockComesFree(file.fileName(), lockWait())) {
        keepAside(now, file.fileName());
        return;
    }
    for (const QString& key : removed)
        file.remove(key);
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
        file.setValue(it.key(), it.value());
}

QSettings& SettingsBatch::store()
{
    return m_state->store;
}

int SettingsBatch::lockWait()
{
    return lockWaitMs();
}

void SettingsBatch::setLockWait(int milliseconds)
{
    lockWaitMs() = milliseconds;
}

// ---- Single values ----

void cfgWrite(const char* group, const char* key, int64_t value)
{
    SettingsBatch batch;
    QSettings& store = batch.store();
    store.beginGroup(QString::fromUtf8(group));
    store.setValue(QString::fromUtf8(key), static_cast<qlonglong>(value));
    store.endGroup();
}

int64_t cfgRead(const char* group, const char* key, int64_t def, int64_t minimum, int64_t maximum)
{
    std::unique_ptr<SettingsStore> own;
    QSettings* store = t_batch ? &t_batch->store : (own = std::make_unique<SettingsStore>()).get();
    store->beginGroup(QString::fromUtf8(group));
    int64_t value = store->value(QString::fromUtf8(key), static_cast<qlonglong>(def)).toLongLong();
    store->endGroup();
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
