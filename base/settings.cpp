#include "settings.h"

#include "base/baselog.h"
#include "base/buildconfig.h"
#include "base/filekind.h"
#include "base/settingsfile.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The store's file, checked before any store reads a value from it.
QString storeFile()
{
    return checkedSettingsFile(settingsFileName());
}

// What making a file of size bytes beside file gets from the system now (a
// full disk, a quota, a file-size limit): 0 when it goes through. The space
// is asked for, not written.
int trialWrite(const QString& file, qint64 size)
{
    QByteArray name = QFile::encodeName(file + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::posix_fallocate(fd, 0, qBound<qint64>(4096, size, kMaxSettingsFileSize));
    if (error == EINVAL || error == EOPNOTSUPP)
        error = 0;  // a file system that cannot tell
    ::close(fd);
    if (::unlink(name.constData()) != 0)
        qCWarning(lcBase, "settings: %s, made to learn why the settings cannot be written, cannot be removed: %s",
                  name.constData(), strerror(errno));
    return error;
}

// The system's reason the store could not write file, found by taking its
// steps again: make the folder when missing, write into it (or into the file
// when there is one), and make a file beside it as large as the present one.
// The folder, or the file, that refuses, and the error number.
SettingsNotice notWritten(const QString& file)
{
    const auto refused = [](const QString& what, int error) {
        return SettingsNotice{SettingsNotice::NotKept, SettingsNotice::SystemError, error, what, QString()};
    };
    const QString folder = QFileInfo(file).absolutePath();
    // The folder, or the nearest of those above it that exists: the store
    // makes the missing ones there, as they are made here.
    QString existing = folder;
    struct stat st {};
    while (::stat(QFile::encodeName(existing).constData(), &st) != 0) {
        const QString above = QFileInfo(existing).absolutePath();
        if (errno != ENOENT || above == existing)
            return refused(existing, errno);
        existing = above;
    }
    if (!S_ISDIR(st.st_mode))
        return refused(existing, ENOTDIR);
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0)
        return refused(existing, errno);
    QStringList missing;
    for (QString f = folder; f != existing; f = QFileInfo(f).absolutePath())
        missing.prepend(f);
    for (const QString& f : missing) {
        if (::mkdir(QFile::encodeName(f).constData(), 0777) != 0 && errno != EEXIST)
            return refused(f, errno);
    }
    qint64 size = 0;
    if (fileKindOf(file, &size) != FileKind::Missing && ::access(QFile::encodeName(file).constData(), W_OK) != 0)
        return refused(file, errno);
    // A write that goes through now tells nothing of the one that failed:
    // that is told as the write's failure.
    const int error = trialWrite(file, size);
    return refused(file, error != 0 ? error : EIO);
}

// The reasons the store's file could not be written that were logged since
// a write last went through: a session whose folder is read-only fails every
// write in the same way, and each reason is logged once.
class NotWrittenLog {
public:
    void warn(const QString& file, int error)
    {
        const QString reason = QString::fromLocal8Bit(strerror(error));
        QMutexLocker lock(&m_mutex);
        if (m_logged.contains({file, reason}))
            return;
        m_logged.insert({file, reason});
        warnNotWritten(lcBase(), file, reason);
    }
    void forget()
    {
        QMutexLocker lock(&m_mutex);
        m_logged.clear();
    }

private:
    QMutex m_mutex;
    QSet<std::pair<QString, QString>> m_logged;
};

NotWrittenLog& notWrittenLog()
{
    static NotWrittenLog log;
    return log;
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
    const QString name = unsavedNameBeside(file);
    {
        QSettings aside(name, QSettings::NativeFormat);
        for (const QString& key : values.allKeys())
            aside.setValue(key, values.value(key));
        aside.sync();
        if (aside.status() == QSettings::NoError) {
            qCWarning(lcBase, "settings file %s stays locked by another program; this session's settings were "
                              "written to %s", qUtf8Printable(file), qUtf8Printable(name));
            keepLatestUnsaved(file, name);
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
        const SettingsNotice notice = notWritten(fileName());
        notWrittenLog().warn(fileName(), notice.error);
        tellSettingsNotice(notice);
    }
    if (write.finish())
        notWrittenLog().forget();
}

// Made here, not by a store under the organisation's and the configuration's
// names: such a store would open that file, the organisation's file and the
// system's ones the moment it is made, before the check.
QString settingsFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + QString::fromUtf8(get__APP_ORG_NAME()) + QLatin1Char('/') + QString::fromUtf8(get__CFG_NAME())
           + QStringLiteral(".conf");
}

QString unsavedSettingsFile()
{
    return keepLatestUnsaved(settingsFileName());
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
