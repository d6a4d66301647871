#include "settingsfile.h"

#include "base/baselog.h"
#include "base/filekind.h"
#include "base/wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaType>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex& noticeMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const SettingsNotice&)>& noticeFunction()
{
    static std::function<void(const SettingsNotice&)> tell;
    return tell;
}

std::atomic<int>& fileWrites()
{
    static std::atomic<int> writes{0};
    return writes;
}

// ---- The INI text as the store's reader splits and unescapes it ----

// The file's bytes, counting each look at one: the check looks at each byte
// a bounded number of times, and the count shows it.
class Text {
public:
    explicit Text(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    char at(int i) const
    {
        ++m_looks;
        return m_bytes.at(i);
    }
    int size() const { return m_bytes.size(); }
    // Bytes already looked at, taken whole.
    const char* data(int i) const { return m_bytes.constData() + i; }
    QByteArray mid(int from, int length) const
    {
        m_looks += qMax(0, qMin(length, size() - from));
        return m_bytes.mid(from, length);
    }
    qint64 looks() const { return m_looks; }

private:
    const QByteArray& m_bytes;
    mutable qint64 m_looks = 0;
};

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
// to its line break, and the line goes on after the line breaks and spaces
// that follow (an indented "[" there starts a section).
bool nextLine(const Text& text, int& pos, IniLine& line)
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
                while (i < n && isLineSpace(text.at(i)))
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
QStringList valueElements(const Text& text, int from, int to, bool* isList)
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
            current += QString::fromLatin1(text.data(i), j - i);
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
QString refusal(const Text& text, const IniLine& line)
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
QString keyForLog(const Text& text, const IniLine& line, const QByteArray& section)
{
    int keyEnd = line.equals;
    while (keyEnd > line.start && (text.at(keyEnd - 1) == ' ' || text.at(keyEnd - 1) == '\t'))
        --keyEnd;
    QByteArray key = text.mid(line.start, qMin(keyEnd - line.start, 200));
    if (!section.isEmpty())
        key = section + '/' + key;
    return QString::fromLatin1(key);
}

// The store's reader looks for the "]" of each line that opens a section
// from the line's start through the rest of the text, not the line alone, a
// byte at a time: a text of many "[" lines without their "]" takes it a time
// that grows with the square of the text's size. The search runs at about
// 3 GB/s on a current machine (Qt 5.15: 64 KiB of "[" lines, 1.07e9 bytes
// searched, take it 0.34 s; 128 KiB, 4.3e9 bytes, 1.35 s; 256 KiB, 5.7 s),
// and the rest of its reading is linear (a 4 MiB file without open sections
// takes it up to a quarter of a second). A text whose search would look at
// more bytes than this (0.7 s there, a second or more on a slower machine) is
// not handed to it; a few open sections in a file of any size stay far below.
constexpr qint64 kReaderSearchLimit = qint64(1) << 31;

// What the check finds in a text.
struct Findings {
    QByteArray kept;            // the text without the values not to be read
    bool dropped = false;       // some were
    qint64 readerSearch = 0;    // the bytes the reader would look at for section ends
};

// One pass over the text: its lines, the values not to be read (each logged)
// and the length of the reader's search for section ends, summed with a
// pointer to the next "]" that only moves forward.
Findings examine(const Text& text, const QString& path)
{
    Findings found;
    QByteArray section;
    int copiedTo = 0;
    int pos = 0;
    if (text.size() >= 3 && text.at(0) == '\xEF' && text.at(1) == '\xBB' && text.at(2) == '\xBF')
        pos = 3;
    const int n = text.size();
    int nextClose = -1;  // the first "]" at or after the last section line's start, or n
    IniLine line;
    while (nextLine(text, pos, line)) {
        if (text.at(line.start) == '[') {
            if (nextClose < line.start) {
                nextClose = line.start;
                while (nextClose < n && text.at(nextClose) != ']')
                    ++nextClose;
            }
            found.readerSearch += nextClose - line.start;
            const int nameEnd = qMin(nextClose, line.end);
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
        found.kept += text.mid(copiedTo, line.start - copiedTo);
        copiedTo = line.end;
        found.dropped = true;
    }
    found.kept += text.mid(copiedTo, n - copiedTo);
    return found;
}

// ---- The file ----

// Renames the file to a free name beside it; that name, or empty on failure.
QString moveAside(const QString& path)
{
    const QString aside = freeNameBeside(path, QStringLiteral("damaged"));
    return QDir().rename(path, aside) ? aside : QString();
}

QString errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Why a file cannot be used: the text for the log, and what the user is told.
struct Refusal {
    QString why;  // empty: none
    SettingsNotice::Reason reason = SettingsNotice::Damaged;
    int error = 0;
};

Refusal systemRefusal(const QString& why, int error)
{
    return {why, SettingsNotice::SystemError, error};
}

// Why the file cannot be read at all, or no refusal; text receives its
// contents when it can. A FIFO, socket or device is never opened for reading
// (openRegularFile), and neither a name that is no regular file nor a file
// over the limit is read at all.
Refusal unreadable(const QString& path, QByteArray* text)
{
    QFile file;
    qint64 size = 0;
    const FileKind kind = openRegularFile(path, file, &size);
    if (kind != FileKind::Regular)
        return {QStringLiteral("is no regular file (%1)").arg(QLatin1String(fileKindName(kind))),
                SettingsNotice::NotRegular};
    if (!file.isOpen()) {
        const int error = errno;
        return systemRefusal(QStringLiteral("cannot be read: ") + errnoText(), error);
    }
    const Refusal tooLarge = systemRefusal(QStringLiteral("is larger than %1 bytes").arg(kMaxSettingsFileSize), EFBIG);
    if (size > kMaxSettingsFileSize)
        return tooLarge;
    errno = 0;
    *text = file.read(kMaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return systemRefusal(QStringLiteral("cannot be read: ") + file.errorString(), errno != 0 ? errno : EIO);
    if (text->size() > kMaxSettingsFileSize)
        return tooLarge;
    if (text->contains('\0'))
        return {QStringLiteral("holds binary data")};
    return {};
}

// The store takes a lock file beside its file while it writes and reads one
// it finds there to learn whether its owner still runs: a lock that is no
// regular file (a FIFO would stall that read for good) is moved aside.
void checkLockFile(const QString& path)
{
    const QString lock = path + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(lock);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || fileKindOf(lock) == FileKind::Regular)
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

// Moves the file aside and tells so; the file the store is then to read:
// path, or the session's own when the file could not be moved.
QString setAside(const QString& path, const Refusal& refusal, const char* outcome)
{
    const QString aside = moveAside(path);
    if (aside.isEmpty()) {
        const int error = errno;
        qCWarning(lcBase, "settings file %s %s and cannot be moved aside; this session starts from the "
                          "defaults and keeps no settings", qUtf8Printable(path), qUtf8Printable(refusal.why));
        tellSettingsNotice({SettingsNotice::NotKept, SettingsNotice::SystemError, error, path, QString()});
        return sessionFile();
    }
    qCWarning(lcBase, "settings file %s %s; it was moved to %s%s", qUtf8Printable(path), qUtf8Printable(refusal.why),
              qUtf8Printable(aside), outcome);
    tellSettingsNotice({SettingsNotice::SetAside, refusal.reason, refusal.error, path, aside});
    return path;
}

// Checks and repairs the file; the file the store is to read.
QString checkFile(const QString& path, qint64* looks)
{
    QByteArray bytes;
    const Refusal refusal = unreadable(path, &bytes);
    if (!refusal.why.isEmpty())
        return setAside(path, refusal, " and a fresh one is made");

    const Text text(bytes);
    Findings found = examine(text, path);
    if (found.dropped) {
        // What the reader is to get is the text without those values.
        const Text kept(found.kept);
        found.readerSearch = examine(kept, path).readerSearch;
        if (looks)
            *looks = kept.looks();
    }
    if (looks)
        *looks += text.looks();
    if (found.readerSearch > kReaderSearchLimit)
        return setAside(path,
                        {QStringLiteral("opens sections that end far beyond their lines (the store's reader would "
                                        "look at %1 bytes for their ends, more than %2)")
                             .arg(found.readerSearch)
                             .arg(kReaderSearchLimit)},
                        " and a fresh one is made");
    if (!found.dropped)
        return path;
    const QString use = setAside(path, {QStringLiteral("holds values that are not read")}, "");
    if (use != path)
        return use;
    const QString why = saveBytes(path, found.kept);
    if (!why.isEmpty())
        qCWarning(lcBase, "settings file %s: the values read could not be written back (%s); a fresh one is made",
                  qUtf8Printable(path), qUtf8Printable(why));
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

QString freeNameBeside(const QString& path, const QString& what)
{
    const QString stem = path + QLatin1Char('.') + what + QLatin1Char('-')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QLatin1Char('-') + QString::number(n);
    return name;
}

QString unsavedNameBeside(const QString& path)
{
    return freeNameBeside(path, QStringLiteral("unsaved"));
}

QString keepLatestUnsaved(const QString& path, const QString& keep)
{
    const QFileInfo file(path);
    const QDir folder = file.dir();
    // The names unsavedNameBeside gives: the time, then a count when that
    // second had a file already.
    const QRegularExpression made(QStringLiteral("^%1\\.unsaved-(\\d{8}-\\d{6})(?:-(\\d{1,9}))?$")
                                      .arg(QRegularExpression::escape(file.fileName())));
    struct Found {
        QString path;
        QString time;
        int count;
    };
    std::vector<Found> found;
    for (const QString& name : folder.entryList({file.fileName() + QStringLiteral(".unsaved-*")}, QDir::Files)) {
        const QRegularExpressionMatch match = made.match(name);
        if (match.hasMatch())
            found.push_back({folder.filePath(name), match.captured(1), qMax(1, match.captured(2).toInt())});
    }
    if (found.empty())
        return QString();
    QString kept = keep;
    if (kept.isEmpty()) {
        const auto latest = std::max_element(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return std::tie(a.time, a.count) < std::tie(b.time, b.count);
        });
        kept = latest->path;
    }
    for (const Found& f : found) {
        if (f.path == kept)
            continue;
        if (QFile::remove(f.path))
            qCWarning(lcBase, "settings kept aside by another session in %s were removed: %s holds later ones",
                      qUtf8Printable(f.path), qUtf8Printable(kept));
        else
            qCWarning(lcBase, "settings kept aside by another session in %s cannot be removed",
                      qUtf8Printable(f.path));
    }
    return kept;
}

QString checkSettingsFile(const QString& path, qint64* looks)
{
    if (looks)
        *looks = 0;
    checkLockFile(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    return checkFile(path, looks);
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
    const QString use = checkFile(path, nullptr);
    checked.insert(path, {stampOf(path), use});
    return use;
}

void setSettingsNoticeFunction(std::function<void(const SettingsNotice&)> tell)
{
    QMutexLocker lock(&noticeMutex());
    noticeFunction() = std::move(tell);
}

void tellSettingsNotice(const SettingsNotice& notice)
{
    std::function<void(const SettingsNotice&)> tell;
    {
        QMutexLocker lock(&noticeMutex());
        tell = noticeFunction();
    }
    if (tell)
        tell(notice);
}

int settingsFileWrites()
{
    return fileWrites().load();
}

// ---- A write of the store ----

QString systemReason(int error)
{
    if (error == 0)
        return QStringLiteral("the system gave no reason (the same write tried again went through)");
    return QString::fromLocal8Bit(strerror(error));
}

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

// The hidden name a write keeps file under while the store replaces it:
// ".Kelvrix.conf.before-<process>-<count>". No pattern of the files set
// beside the store's takes it, and nothing reads it.
const QLatin1String kKeptInfix(".before-");

QString keptNameFor(const QString& file)
{
    static std::atomic<int> count{0};
    const QFileInfo info(file);
    return QStringLiteral("%1/.%2%3%4-%5")
        .arg(info.absolutePath(), info.fileName(), kKeptInfix)
        .arg(qint64(::getpid()))
        .arg(++count);
}

// Removes the links that writes of processes which are gone left beside
// file (a crash between a store's write and its check).
void removeLeftLinks(const QString& file)
{
    const QFileInfo info(file);
    const QDir folder = info.dir();
    const QString stem = QLatin1Char('.') + info.fileName() + kKeptInfix;
    const QRegularExpression made(QStringLiteral("^%1(\\d{1,9})-\\d{1,9}$").arg(QRegularExpression::escape(stem)));
    for (const QString& name : folder.entryList({stem + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = made.match(name);
        if (!match.hasMatch())
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;  // a live process's, or one that cannot be told
        const QString path = folder.filePath(name);
        if (QFile::remove(path))
            qCWarning(lcBase, "settings: %s, left by a write that did not end, was removed", qUtf8Printable(path));
        else
            qCWarning(lcBase, "settings: %s, left by a write that did not end, cannot be removed",
                      qUtf8Printable(path));
    }
}

// The keys of an INI text, counted by the store's reader's rules: every line
// with a "=" that opens no section.
int keysIn(const QByteArray& bytes)
{
    const Text text(bytes);
    int keys = 0;
    int pos = 0;
    IniLine line;
    while (nextLine(text, pos, line)) {
        if (line.equals >= 0 && text.at(line.start) != '[')
            ++keys;
    }
    return keys;
}

// Whether the text is one the store's writer completed for that many keys.
bool writtenWhole(const QByteArray& text, int keys)
{
    if (text.isEmpty())
        return keys == 0;
    return text.endsWith('\n') && keysIn(text) == keys;
}

}  // namespace

SettingsWrite::SettingsWrite(const QString& path)
    : m_target(path)
{
    struct stat st {};
    if (openRegularFile(path, m_before) != FileKind::Regular || !m_before.isOpen()
        || ::fstat(m_before.handle(), &st) != 0) {
        m_before.close();
        return;
    }
    m_size = st.st_size;
    m_mode = st.st_mode;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_modifiedNs = modifiedNs(st);
    // The store replaces the file a link names, in its own folder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        m_target = canonical;

    // A name a process of the same number left (a crash) is passed over.
    QString kept;
    QByteArray keptName;
    int linked = -1;
    for (int attempt = 0; attempt < 8 && linked != 0 && (attempt == 0 || errno == EEXIST); ++attempt) {
        kept = keptNameFor(m_target);
        keptName = QFile::encodeName(kept);
        linked = ::link(QFile::encodeName(m_target).constData(), keptName.constData());
    }
    if (linked != 0) {
        // A read-only folder, or a file system without hard links: the file
        // open is what can be put back.
        qCDebug(lcBase, "settings file %s: no link %s: %s", qUtf8Printable(m_target), keptName.constData(),
                qUtf8Printable(errnoText()));
        return;
    }
    struct stat made {};
    if (::lstat(keptName.constData(), &made) != 0 || made.st_dev != st.st_dev || made.st_ino != st.st_ino) {
        // The name was replaced in between: that is not the file kept open.
        ::unlink(keptName.constData());
        return;
    }
    m_kept = kept;
}

SettingsWrite::~SettingsWrite()
{
    finish();
    if (!m_kept.isEmpty() && ::unlink(QFile::encodeName(m_kept).constData()) != 0)
        qCWarning(lcBase, "settings: %s cannot be removed: %s", qUtf8Printable(m_kept), qUtf8Printable(errnoText()));
}

SettingsWrite::Outcome SettingsWrite::judge(const std::function<int()>& keys)
{
    m_outcome = check(keys);
    return m_outcome;
}

void SettingsWrite::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_outcome == NotWritten)
        putBack();
    if (m_outcome != Unchanged) {
        syncFolderOf(m_target);
        removeLeftLinks(m_target);
    }
}

SettingsWrite::Outcome SettingsWrite::check(const std::function<int()>& keys)
{
    const QByteArray name = QFile::encodeName(m_target);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Unchanged;
    if (m_before.isOpen() && st.st_dev == m_device && st.st_ino == m_inode && st.st_size == m_size
        && modifiedNs(st) == m_modifiedNs)
        return Unchanged;
    ++fileWrites();

    if (st.st_size > kMaxSettingsFileSize) {
        qCWarning(lcBase, "settings file %s was written with %lld bytes, more than the %lld a start reads; it is put "
                          "back as it was and the settings of this change are not kept", name.constData(),
                  static_cast<long long>(st.st_size), static_cast<long long>(kMaxSettingsFileSize));
        m_error = EFBIG;
        m_reached = st.st_size;
        return NotWritten;
    }
    QFile file;
    if (openRegularFile(m_target, file) != FileKind::Regular || !file.isOpen()) {
        m_error = errno;
        qCWarning(lcBase, "settings file %s, just written, cannot be read back (%s); it is put back as it was",
                  name.constData(), qUtf8Printable(errnoText()));
        return NotWritten;
    }
    errno = 0;
    const QByteArray text = file.read(kMaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_error = errno != 0 ? errno : EIO;
        qCWarning(lcBase, "settings file %s, just written, cannot be read back (%s); it is put back as it was",
                  name.constData(), qUtf8Printable(file.errorString()));
        return NotWritten;
    }
    if (!writtenWhole(text, keys())) {
        m_reached = text.size();
        qCDebug(lcBase, "settings file %s was cut short at %lld bytes (its writer missed the failure); it is put "
                        "back as it was", name.constData(), static_cast<long long>(text.size()));
        return NotWritten;
    }
    if (::fsync(file.handle()) != 0) {
        m_error = errno;
        qCDebug(lcBase, "settings file %s could not be flushed to disk (%s); it is put back as it was",
                name.constData(), qUtf8Printable(errnoText()));
        return NotWritten;
    }
    return Written;
}

void SettingsWrite::putBack()
{
    const QByteArray name = QFile::encodeName(m_target);
    if (!m_before.isOpen()) {
        if (!QFile::remove(m_target))
            qCWarning(lcBase, "settings file %s cannot be removed", name.constData());
        return;
    }
    if (!m_kept.isEmpty()) {
        if (std::rename(QFile::encodeName(m_kept).constData(), name.constData()) == 0) {
            m_kept.clear();
            return;
        }
        qCWarning(lcBase, "settings file %s cannot be put back from %s: %s", name.constData(),
                  qUtf8Printable(m_kept), qUtf8Printable(errnoText()));
    }
    // No link: the bytes of the file kept open are written back. The space
    // of the new file and of the old one (open still) is given back first, so
    // that a disk the new file filled takes them.
    QByteArray before;
    if (m_size <= kMaxSettingsFileSize)
        before = m_before.read(m_size);
    m_before.close();
    if (!QFile::remove(m_target))
        qCWarning(lcBase, "settings file %s cannot be removed", name.constData());
    if (before.size() != m_size)
        return;
    const QString why = saveBytes(m_target, before);
    if (!why.isEmpty())
        warnNotWritten(lcBase(), m_target, why);
    else if (::chmod(name.constData(), m_mode & 07777) != 0)
        qCWarning(lcBase, "settings file %s: its mode could not be given back: %s", name.constData(),
                  qUtf8Printable(errnoText()));
}
