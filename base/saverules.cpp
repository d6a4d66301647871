/*
 * Keeps one SSParam and one running counter, and kind() reads or setKind() writes the image or
 * video half of it. getFileName takes a single moment, makes that kind's folder, advances the
 * counter under the counter rule, and passes on to nameAt. nameAt joins the folder, sub-folder,
 * prefix and date or counter, and fixDuplicate then adds the suffix and a "(n)" from 1 while the
 * name is taken. exampleName runs the same steps with counter + 1, but without counting or making
 * folders.
 */
#include "saverules.h"

#include "base/baselog.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// Name parts of the date rules 0 to 3.
const char* const kDateRules[] = {"yyMMddHHmmss", "yyyyMMddHHmmss", "yy-MM-dd-HH-mm-ss", "yyyy-MM-dd-HH-mm-ss"};
// Rule 4 numbers names by the counter; a rule outside 0 to 4 leaves the name as the prefix alone,
// because datePart gives an empty text.
const int kCounterRule = 4;

QString datePart(int rule, const QDateTime& when)
{
    if (rule < 0 || rule >= kCounterRule)
        return QString();
    return when.toString(QLatin1String(kDateRules[rule]));
}

// stem + suffix, or stem + "(n)" + suffix for the first n from firstNumber
// whose name no file or folder takes.
QString firstFree(const QString& stem, const QString& suffix, int firstNumber)
{
    QString candidate = stem + suffix;
    // Checked again for each number: if "a.jpg" and "a(1).jpg" exist, the result is "a(2).jpg".
    for (int n = firstNumber; QFileInfo::exists(candidate); ++n)
        candidate = stem + QStringLiteral("(%1)").arg(n) + suffix;
    return candidate;
}

// Makes the folder and those above it that are missing; false, with the
// system's reason in the log, when one cannot be made.
bool makeFolder(const QString& folder)
{
    std::error_code error;
    // The error_code overload reports failures in error instead of throwing. An existing folder
    // sets no error and counts as made.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        qCWarning(lcBase, "cannot make the folder %s: %s", qUtf8Printable(folder), error.message().c_str());
    return !error;
}

}  // namespace

SaveRules::SaveRules()
{
    m_param.imageRules = kCounterRule;
    m_param.videoRules = kCounterRule;
}

SaveRules::Kind SaveRules::kind(bool video) const
{
    const SSParam& p = m_param;
    // Returns a copy, so changing it does not touch m_param until setKind.
    if (video)
        return {p.videoPath, p.videoSubPath, p.videoPrefix, p.videoRules, p.videoType};
    return {p.imagePath, p.imageSubPath, p.imagePrefix, p.imageRules, p.imageType};
}

void SaveRules::setKind(bool video, const Kind& rules)
{
    SSParam& p = m_param;
    if (video) {
        p.videoPath = rules.path;
        p.videoSubPath = rules.subPath;
        p.videoPrefix = rules.prefix;
        p.videoRules = rules.rules;
        p.videoType = rules.type;
    } else {
        p.imagePath = rules.path;
        p.imageSubPath = rules.subPath;
        p.imagePrefix = rules.prefix;
        p.imageRules = rules.rules;
        p.imageType = rules.type;
    }
}

QString SaveRules::getFileName(bool video)
{
    // One moment for the sub-folder and the name, so that both agree at midnight.
    const QDateTime now = currentDateTime();
    const Kind r = kind(video);
    // Without a base folder the names would land in the file-system root.
    if (r.path.isEmpty() || !makeFolder(getPath(video, now)))
        return QString();
    // Under a date rule the counter stays, so switching back to the counter rule goes on from the
    // last number.
    if (r.rules == kCounterRule)
        ++m_counter;
    return nameAt(video, now, m_counter);
}

QString SaveRules::getPath(bool video, const QDateTime& when) const
{
    const Kind r = kind(video);
    return r.path + getSubPathString(r.subPath, when);
}

QString SaveRules::exampleName(bool video, const QDateTime& when) const
{
    return nameAt(video, when, m_counter + 1);
}

QString SaveRules::nameAt(bool video, const QDateTime& when, int counter) const
{
    const Kind r = kind(video);
    // Padded to at least four digits: counter 7 gives "0007", while 12345 stays "12345".
    const QString name = r.rules == kCounterRule ? QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0'))
                                                 : datePart(r.rules, when);
    // Folder "/pics" with no sub-folder, prefix "a", counter 7 and image type 0 give
    // "/pics/a0007.jpg".
    return fixDuplicate(video, getPath(video, when) + QLatin1Char('/') + r.prefix + name);
}

QString SaveRules::getSubPathString(int subPath, const QDateTime& when)
{
    switch (subPath) {
    case 1:
        // Rule 1 adds one folder level and rule 2 adds three nested ones; any other value adds
        // none.
        return QLatin1Char('/') + when.toString(QStringLiteral("yyMMdd"));
    case 2:
        return when.toString(QStringLiteral("/yy/MM/dd"));
    default:
        return QString();
    }
}

QString SaveRules::getTypeString(int type, bool video)
{
    // Any video type other than 0 gives ".ser", and any image type outside 1 to 3 gives ".jpg".
    if (video)
        return type == 0 ? QStringLiteral(".mp4") : QStringLiteral(".ser");
    switch (type) {
    case 1: return QStringLiteral(".png");
    case 2: return QStringLiteral(".tif");
    case 3: return QStringLiteral(".fits");
    default: return QStringLiteral(".jpg");
    }
}

QString SaveRules::fixDuplicate(bool video, const QString& base) const
{
    return firstFree(base, getTypeString(kind(video).type, video), 1);
}

QString SaveRules::renumberIfTaken(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is numbered whole and from 0: if "x" is taken, the result is "x(0)".
    if (dot < 0)
        return firstFree(name, QString(), 0);
    return firstFree(name.left(dot), name.mid(dot), 0);
}
