#include "settings.h"

#include "base/baselog.h"
#include "base/buildconfig.h"
#include "base/filekind.h"
#include "base/settingsfile.h"
#include "base/wholefile.h"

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
// when there is one), and make a file beside it as large as the present one,
// or as atLeast bytes (what a write that was cut short needed).
// The folder, or the file, that refuses, and the error number: 0 when every
// step goes through now.
SettingsNotice notWritten(const QString& file, qint64 atLeast = 0)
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
    // A write that goes through now tells nothing of the one that failed.
    return refused(file, trialWrite(file, qMax(size, atLeast)));
}

// The reasons the store's file could not be written that were logged since
// a write last went through: a session whose folder is read-only fails every
// write in the same way, and each reason is logged once.
class NotWrittenLog {
public:
    void warn(const QString& file, int error)
    {
        const QString reason = systemReason(error);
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

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.userType() == b.userType() && a == b;
}

// What a batch changed in the values it began with: keys set, keys removed.
struct Changes {
    QMap<QString, QVariant> set;
    QSet<QString> removed;

    bool isEmpty() const { return set.isEmpty() && removed.isEmpty(); }
    // The later changes over these.
    void add(const Changes& later)
    {
        for (auto it = later.set.constBegin(); it != later.set.constEnd(); ++it) {
            set.insert(it.key(), it.value());
            removed.remove(it.key());
        }
        for (const QString& key : later.removed) {
            set.remove(key);
            removed.insert(key);
        }
    }
    void applyTo(QSettings& store) const
    {
        for (const QString& key : removed)
            store.remove(key);
        for (auto it = set.constBegin(); it != set.constEnd(); ++it)
            store.setValue(it.key(), it.value());
    }
    void applyTo(QMap<QString, QVariant>& values) const
    {
        for (const QString& key : removed)
            values.remove(key);
        for (auto it = set.constBegin(); it != set.constEnd(); ++it)
            values.insert(it.key(), it.value());
    }
};

// This session's changes that went beside the store's file while another
// program held its lock and have not reached the file since, and the one
// file beside it they go to. Each batch starts from the file's values with
// these over them; each later set-aside writes them again, with its own,
// over the same file; a batch that reaches the file takes them there.
class KeptAside {
public:
    Changes changes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_changes;
    }
    void add(const Changes& changes)
    {
        QMutexLocker lock(&m_mutex);
        m_changes.add(changes);
    }
    // Those of written that are as they were written reached the file.
    void reached(const Changes& written)
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = written.set.constBegin(); it != written.set.constEnd(); ++it) {
            const auto held = m_changes.set.constFind(it.key());
            if (held != m_changes.set.constEnd() && sameValue(*held, it.value()))
                m_changes.set.remove(it.key());
        }
        for (const QString& key : written.removed)
            m_changes.removed.remove(key);
    }
    // This session's file beside settingsFile, named when first asked for.
    QString file(const QString& settingsFile)
    {
        QMutexLocker lock(&m_mutex);
        if (m_file.isEmpty())
            m_file = unsavedNameBeside(settingsFile);
        return m_file;
    }
    // The same, once it was written and while it is there.
    QString writtenFile() const
    {
        QMutexLocker lock(&m_mutex);
        return m_written && QFileInfo::exists(m_file) ? m_file : QString();
    }
    void setWritten()
    {
        QMutexLocker lock(&m_mutex);
        m_written = true;
    }

private:
    mutable QMutex m_mutex;
    Changes m_changes;
    QString m_file;
    bool m_written = false;
};

KeptAside& keptAside()
{
    static KeptAside kept;
    return kept;
}

// Writes values (the file's with this session's changes over them) beside
// the file whose lock another program keeps, over this session's earlier
// set-aside when there is one; tells the user where they went, or that they
// are not kept. The new file is made under a name of its own and renamed
// into place whole: the one there before is never read, and stays as it was
// when the write fails.
void keepAside(const QSettings& values, const QString& file, const Changes& changes)
{
    KeptAside& kept = keptAside();
    kept.add(changes);
    const QString name = kept.file(file);
    int error = 0;
    QString why;  // the rename's or the flush's, when it was they that failed
    const bool written = writeWholeFile(name, [&](const QString& path) {
        SettingsWrite write(path);
        QSettings aside(path, QSettings::NativeFormat);
        for (const QString& key : values.allKeys())
            aside.setValue(key, values.value(key));
        aside.sync();
        const SettingsWrite::Outcome outcome = write.judge([&] { return aside.allKeys().size(); });
        if (outcome == SettingsWrite::NotWritten)
            error = write.error() != 0 ? write.error() : notWritten(path, write.needed()).error;
        else if (aside.status() != QSettings::NoError)
            error = notWritten(path).error;
        write.finish();
        return aside.status() == QSettings::NoError && outcome == SettingsWrite::Written;
    }, &why);
    if (written) {
        kept.setWritten();
        qCWarning(lcBase, "settings file %s stays locked by another program; this session's settings were "
                          "written to %s", qUtf8Printable(file), qUtf8Printable(name));
        keepLatestUnsaved(file, name);
        tellSettingsNotice({SettingsNotice::KeptAside, SettingsNotice::Locked, 0, file, name});
        return;
    }
    const QString earlier = kept.writtenFile();
    qCWarning(lcBase, "settings file %s stays locked by another program, and %s cannot be written (%s); %s",
              qUtf8Printable(file), qUtf8Printable(name), qUtf8Printable(why.isEmpty() ? systemReason(error) : why),
              earlier.isEmpty() ? "this session's settings are not kept"
                                : "it holds this session's settings as they were when it was last written");
    tellSettingsNotice({SettingsNotice::NotKept, SettingsNotice::Locked, 0, file, QString()});
}

}  // namespace

SettingsStore::SettingsStore()
    : QSettings(storeFile(), QSettings::NativeFormat)
{
}

SettingsStore::~SettingsStore()
{
    if (!m_written)
        write();
}

bool SettingsStore::write()
{
    m_written = true;
    SettingsWrite write(fileName());
    sync();
    // The keys of the whole store, whatever group it was left in, counted
    // only when the file changed.
    while (!group().isEmpty())
        endGroup();
    const SettingsWrite::Outcome outcome = write.judge([this] { return allKeys().size(); });
    // The store's status stays at its first error: a later write of the same
    // store tells only a new failure.
    const bool refused = status() == QSettings::AccessError && !m_refusalTold;
    if (!refused && outcome != SettingsWrite::NotWritten) {
        write.finish();
        if (outcome == SettingsWrite::Written)
            notWrittenLog().forget();
        return status() == QSettings::NoError;
    }
    m_refusalTold = m_refusalTold || refused;
    // Asked with the disk as the write left it, before the file is put back.
    const SettingsNotice notice =
        write.error() != 0
            ? SettingsNotice{SettingsNotice::NotKept, SettingsNotice::SystemError, write.error(), fileName(), QString()}
            : notWritten(fileName(), write.needed());
    write.finish();
    notWrittenLog().warn(fileName(), notice.error);
    tellSettingsNotice(notice);
    return false;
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
    return keepLatestUnsaved(settingsFileName(), keptAside().writtenFile());
}

// ---- Batches ----

struct SettingsBatch::State {
    QSettings store{memoryName(), memoryFormat()};
    QMap<QString, QVariant> before;  // the values when the batch began: the file's, this session's kept aside over them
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
    {
        const SettingsStore file;
        for (const QString& key : file.allKeys())
            m_state->before.insert(key, file.value(key));
    }
    keptAside().changes().applyTo(m_state->before);
    for (auto it = m_state->before.constBegin(); it != m_state->before.constEnd(); ++it)
        m_state->store.setValue(it.key(), it.value());
    t_batch = m_state;
}

SettingsBatch::~SettingsBatch()
{
    if (!m_outermost)
        return;
    t_batch = nullptr;
    const std::unique_ptr<State> state(m_state);
    const QSettings& now = state->store;
    Changes changes;
    for (const QString& key : now.allKeys()) {
        const QVariant value = now.value(key);
        const auto was = state->before.constFind(key);
        if (was == state->before.constEnd() || !sameValue(*was, value))
            changes.set.insert(key, value);
    }
    for (auto it = state->before.constBegin(); it != state->before.constEnd(); ++it) {
        if (!now.contains(it.key()))
            changes.removed.insert(it.key());
    }
    // What this session kept aside goes to the file with the batch's own;
    // a batch without changes of its own takes it there only when the lock
    // is free at once (nothing new is to be kept aside).
    Changes written = keptAside().changes();
    if (changes.isEmpty() && written.isEmpty())
        return;
    SettingsStore file;
    if (!lockComesFree(file.fileName(), changes.isEmpty() ? 0 : lockWait())) {
        if (!changes.isEmpty())
            keepAside(now, file.fileName(), changes);
        return;
    }
    written.add(changes);
    written.applyTo(file);
    if (file.write())
        keptAside().reached(written);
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
