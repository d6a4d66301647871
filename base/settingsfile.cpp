#include "settingsfile.h"

#include "base/baselog.h"
#include "base/wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaType>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- The INI text as the store's reader splits and unescapes it ----

bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One logical line: [start, end) and its first '=' outside quotes (-1: none).
struct IniLine {
    int start = 0;
    int end = 0;
    int equals = -1;
};

// The next logical line from pos on, false at the end of the text. A line
// ends at a line break or a ';' outside quotes; quotes run on over line
// breaks; a backslash takes the next character along (with the second half of
// a CR LF or LF CR pair); a ';' at the start of a line makes it a comment up
// to its line break, after which the line goes on.
bool nextLine(const QByteArray& text, int& pos, IniLine& line)
{
    const int n = text.size();
    int start = pos;
    while (start < n && isLineSpace(text.at(start)))
        ++start;
    int equals = -1;
    bool quoted = false;
    int i = start;
    bool ended = false;
    while (i < n && !ended) {
        const char c = text.at(i++);
        switch (c) {
        case '=':
            if (!quoted && equals < 0)
                equals = i - 1;
            break;
        case '\n':
        case '\r':
            if (i == start + 1)
                ++start;
            else if (!quoted)
                ended = true;
            break;
        case '\\':
            if (i < n) {
                const char next = text.at(i++);
                if (i < n && ((next == '\n' && text.at(i) == '\r') || (next == '\r' && text.at(i) == '\n')))
                    ++i;
            }
            break;
        case '"':
            quoted = !quoted;
            break;
        case ';':
            if (i == start + 1) {
                while (i < n && text.at(i) != '\n' && text.at(i) != '\r')
                    ++i;
                start = i;
            } else if (!quoted) {
                ended = true;
            }
            break;
        default:
            break;
        }
    }
    if (ended)
        --i;  // the line break or ';' belongs to what follows
    pos = i;
    line = {start, i, equals};
    return i > start;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void chopTrailingSpaces(QString& s, int limit)
{
    int n = s.size();
    while (n > limit && (s.at(n - 1) == QLatin1Char(' ') || s.at(n - 1) == QLatin1Char('\t')))
        --n;
    s.truncate(n);
}

// A value's elements as the reader unescapes them: more than one when a comma
// outside quotes makes it a list. Bytes outside escapes are taken as Latin-1;
// the reader may decode them as UTF-8 instead, which changes no ASCII
// character, and ASCII is all the checks below look at.
QStringList valueElements(const QByteArray& text, int from, int to, bool* isList)
{
    static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                       {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringList elements;
    QString current;
    bool inQuotes = false;
    bool currentQuoted = false;
    bool chopAtEnd = true;
    *isList = false;
    int i = from;
    int chopLimit = 0;
    const auto skipSpaces = [&] {
        while (i < to && (text.at(i) == ' ' || text.at(i) == '\t'))
            ++i;
        chopLimit = current.size();
    };
    // An escape's digits run on as long as they are digits of its base; the
    // character is the value's low 16 bits.
    const auto numericEscape = [&](uint value, uint base) {
        while (i < to) {
            const char d = text.at(i);
            const int digit = base == 16 ? hexValue(d) : (d >= '0' && d <= '7' ? d - '0' : -1);
            if (digit < 0)
                break;
            value = value * base + uint(digit);
            ++i;
        }
        current += QChar(ushort(value & 0xFFFF));
        if (i >= to)
            chopAtEnd = false;
        chopLimit = current.size();
    };

    skipSpaces();
    while (i < to && chopAtEnd) {
        const char c = text.at(i);
        if (c == '\\') {
            if (++i >= to) {
                chopAtEnd = false;
                break;
            }
            const char e = text.at(i++);
            bool simple = false;
            for (const auto& esc : kEscapes) {
                if (e == esc[0]) {
                    current += QLatin1Char(esc[1]);
                    simple = true;
                    break;
                }
            }
            if (simple) {
                chopLimit = current.size();
            } else if (e == 'x') {
                if (i >= to) {
                    chopAtEnd = false;
                    break;
                }
                if (hexValue(text.at(i)) >= 0)
                    numericEscape(0, 16);
                else
                    chopLimit = current.size();
            } else if (e >= '0' && e <= '7') {
                numericEscape(uint(e - '0'), 8);
            } else {
                // A line continuation, or an unknown escape: nothing is kept.
                if ((e == '\n' || e == '\r') && i < to && (text.at(i) == '\n' || text.at(i) == '\r') && text.at(i) != e)
                    ++i;
                chopLimit = current.size();
            }
        } else if (c == '"') {
            ++i;
            currentQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (c == ',' && !inQuotes) {
            if (!currentQuoted)
                chopTrailingSpaces(current, chopLimit);
            *isList = true;
            elements << current;
            current.clear();
            currentQuoted = false;
            ++i;
            skipSpaces();
        } else {
            int j = i + 1;
            while (j < to && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
                ++j;
            current += QString::fromLatin1(text.constData() + i, j - i);
            i = j;
        }
    }
    if (chopAtEnd && !currentQuoted)
        chopTrailingSpaces(current, chopLimit);
    elements << current;
    return elements;
}

// ---- What a value would become ----

const QLatin1String kVariant("@Variant(");
const QLatin1String kDateTime("@DateTime(");

// True for an element the reader hands to its binary stream.
bool goesThroughStream(const QString& element)
{
    return element.startsWith(kVariant) || element.startsWith(kDateTime);
}

// A colour as the store writes it: the stream's type number (32-bit, big
// endian) and the colour's fixed 11 bytes (colour model, then alpha, red, green,
// blue and a pad of 16 bits each), with a colour model QColor knows.
bool isStoredColour(const QString& element)
{
    const int kColourBytes = 4 + 11;
    if (element.size() != kVariant.size() + kColourBytes + 1 || !element.endsWith(QLatin1Char(')')))
        return false;
    QByteArray bytes;
    for (int k = kVariant.size(); k < element.size() - 1; ++k) {
        const ushort u = element.at(k).unicode();
        if (u > 0xFF)
            return false;
        bytes += char(u);
    }
    const quint32 type = quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16
                         | quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3]));
    const int model = static_cast<signed char>(bytes[4]);
    return type == QMetaType::QColor && model >= 0 && model <= 5;
}

// Why the value of the line is not to be read, or an empty text when it may.
QString refusal(const QByteArray& text, const IniLine& line)
{
    bool isList = false;
    const QStringList elements = valueElements(text, line.equals + 1, line.end, &isList);
    bool streamed = false;
    for (const QString& e : elements)
        streamed = streamed || goesThroughStream(e);
    if (!streamed)
        return QString();
    // The colour is taken only as the store writes it: one element, in ASCII.
    bool ascii = true;
    for (int k = line.equals + 1; k < line.end; ++k)
        ascii = ascii && uchar(text.at(k)) < 0x80;
    if (!isList && ascii && isStoredColour(elements.first()))
        return QString();
    return QStringLiteral("a stored object of a kind the program does not keep");
}

// The key of a line for the log, as written, under its section.
QString keyForLog(const QByteArray& text, const IniLine& line, const QByteArray& section)
{
    int keyEnd = line.equals;
    while (keyEnd > line.start && (text.at(keyEnd - 1) == ' ' || text.at(keyEnd - 1) == '\t'))
        --keyEnd;
    QByteArray key = text.mid(line.start, qMin(keyEnd - line.start, 200));
    if (!section.isEmpty())
        key = section + '/' + key;
    return QString::fromLatin1(key);
}

// The text without the lines whose values are not to be read; each dropped
// line is logged.
QByteArray withoutRefusedValues(const QByteArray& text, const QString& path, bool* dropped)
{
    QByteArray kept;
    QByteArray section;
    int copiedTo = 0;
    int pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    IniLine line;
    *dropped = false;
    while (nextLine(text, pos, line)) {
        if (text.at(line.start) == '[') {
            const int close = text.indexOf(']', line.start);
            const int nameEnd = close < 0 || close >= line.end ? line.end : close;
            section = text.mid(line.start + 1, qMin(nameEnd - line.start - 1, 200)).trimmed();
            continue;
        }
        if (line.equals < 0)
            continue;
        const QString why = refusal(text, line);
        if (why.isEmpty())
            continue;
        qCWarning(lcBase, "settings file %s: the value of %s is not read (%s); its default is used",
                  qUtf8Printable(path), qUtf8Printable(keyForLog(text, line, section)), qUtf8Printable(why));
        kept += text.mid(copiedTo, line.start - copiedTo);
        copiedTo = line.end;
        *dropped = true;
    }
    kept += text.mid(copiedTo);
    return kept;
}

// ---- The file ----

// Renames the file to a free name beside it; that name, or empty on failure.
QString moveAside(const QString& path)
{
    const QString stem = path + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return QDir().rename(path, aside) ? aside : QString();
}

QString errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Why the file cannot be read at all, or an empty text; text receives its
// contents when it can. Its kind and size are looked at before it is opened,
// and again on the opened file in case the name was replaced in between: a
// FIFO, socket or device is never opened for reading (a FIFO's open waits for
// a writer; a device's open may act on the device), and neither a name that is
// no regular file nor a file over the limit is read at all.
QString unreadable(const QString& path, QByteArray* text)
{
    const QByteArray name = QFile::encodeName(path);
    const QString notRegular = QStringLiteral("is no regular file");
    const QString tooLarge = QStringLiteral("is larger than %1 bytes").arg(kMaxSettingsFileSize);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return notRegular;
    if (st.st_size > kMaxSettingsFileSize)
        return tooLarge;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot be read: ") + errnoText();
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return notRegular;
    if (st.st_size > kMaxSettingsFileSize)
        return tooLarge;
    *text = file.read(kMaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("cannot be read: ") + file.errorString();
    if (text->size() > kMaxSettingsFileSize)
        return tooLarge;
    if (text->contains('\0'))
        return QStringLiteral("holds binary data");
    return QString();
}

// The store takes a lock file beside its file while it writes and reads one
// it finds there to learn whether its owner still runs: a lock that is no
// regular file (a FIFO would stall that read for good) is moved aside.
void checkLockFile(const QString& path)
{
    const QString lock = path + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(lock);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return;
    if (::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return;
    const QString aside = moveAside(lock);
    if (aside.isEmpty())
        qCWarning(lcBase, "settings lock file %s is no regular file and cannot be moved aside; settings may not "
                          "be written", qUtf8Printable(lock));
    else
        qCWarning(lcBase, "settings lock file %s is no regular file; it was moved to %s", qUtf8Printable(lock),
                  qUtf8Printable(aside));
}

// The file a session uses when its own could not be repaired: it starts
// empty and goes with the process.
QString sessionFile()
{
    static std::unique_ptr<QTemporaryDir> dir(new QTemporaryDir);
    return dir->filePath(QStringLiteral("settings.conf"));
}

// Checks and repairs the file; the file the store is to read.
QString checkFile(const QString& path)
{
    QByteArray text;
    const QString why = unreadable(path, &text);
    if (!why.isEmpty()) {
        const QString aside = moveAside(path);
        if (aside.isEmpty()) {
            qCWarning(lcBase, "settings file %s %s and cannot be moved aside; this session starts from the "
                              "defaults and keeps no settings", qUtf8Printable(path), qUtf8Printable(why));
            return sessionFile();
        }
        qCWarning(lcBase, "settings file %s %s; it was moved to %s and a fresh one is made",
                  qUtf8Printable(path), qUtf8Printable(why), qUtf8Printable(aside));
        return path;
    }

    bool dropped = false;
    const QByteArray kept = withoutRefusedValues(text, path, &dropped);
    if (!dropped)
        return path;
    const QString aside = moveAside(path);
    if (aside.isEmpty()) {
        qCWarning(lcBase, "settings file %s cannot be moved aside to be rewritten without the values not read; "
                          "this session starts from the defaults and keeps no settings", qUtf8Printable(path));
        return sessionFile();
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(kept) != kept.size() || !out.commit()) {
        qCWarning(lcBase, "settings file %s was moved to %s, and the values read could not be written back "
                          "(%s); a fresh one is made", qUtf8Printable(path), qUtf8Printable(aside),
                  qUtf8Printable(out.errorString()));
        return path;
    }
    qCWarning(lcBase, "settings file %s: the file as it was is kept as %s", qUtf8Printable(path),
              qUtf8Printable(aside));
    return path;
}

// What tells a file changed, as the store itself tells it.
struct Stamp {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const Stamp& o) const { return size == o.size && modified == o.modified; }
};

Stamp stampOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? Stamp{info.size(), info.lastModified()} : Stamp{};
}

}  // namespace

QString checkSettingsFile(const QString& path)
{
    checkLockFile(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    return checkFile(path);
}

QString checkedSettingsFile(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, std::pair<Stamp, QString>> checked;  // path -> (stamp when checked, file to read)
    QMutexLocker lock(&mutex);
    checkLockFile(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    const Stamp now = stampOf(path);
    const auto it = checked.constFind(path);
    if (it != checked.constEnd() && it->first == now)
        return it->second;
    const QString use = checkFile(path);
    checked.insert(path, {stampOf(path), use});
    return use;
}

// ---- A write of the store ----

namespace {

qint64 modifiedNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Flushes the folder's entries, so that a name just put in place is kept.
void syncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!syncPath(folder, O_RDONLY | O_DIRECTORY))
        qCWarning(lcBase, "settings folder %s could not be flushed to disk: %s", qUtf8Printable(folder),
                  qUtf8Printable(errnoText()));
}

}  // namespace

SettingsWrite::SettingsWrite(const QString& path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0)
        return;
    m_size = st.st_size;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_modifiedNs = modifiedNs(st);
}

SettingsWrite::~SettingsWrite()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SettingsWrite::finish()
{
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if (m_fd >= 0 && st.st_dev == m_device && st.st_ino == m_inode && st.st_size == m_size
        && modifiedNs(st) == m_modifiedNs)
        return;  // not written

    if (st.st_size <= kMaxSettingsFileSize) {
        if (!syncPath(m_path, O_RDONLY | O_NONBLOCK | O_NOCTTY))
            qCWarning(lcBase, "settings file %s could not be flushed to disk: %s", name.constData(),
                      qUtf8Printable(errnoText()));
        syncFolderOf(m_path);
        return;
    }

    qCWarning(lcBase, "settings file %s was written with %lld bytes, more than the %lld a start reads; it is put "
                      "back as it was and the settings of this change are not kept", name.constData(),
              static_cast<long long>(st.st_size), static_cast<long long>(kMaxSettingsFileSize));
    QByteArray before;
    if (m_fd >= 0 && m_size <= kMaxSettingsFileSize) {
        QFile old;
        old.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        before = old.read(m_size);
    }
    if (before.size() != m_size) {
        if (!QFile::remove(m_path))
            qCWarning(lcBase, "settings file %s cannot be removed", name.constData());
    } else {
        QSaveFile out(m_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(before) != before.size() || !out.commit())
            warnNotWritten(lcBase(), m_path, out.errorString());
    }
    syncFolderOf(m_path);
}
