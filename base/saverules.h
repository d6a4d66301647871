// The save rules of pictures and videos written without a file dialog, and
// the names made from them: folder, optional dated sub-folder, prefix, date or
// running counter, suffix, and a "(n)" number against names already taken.
// Used on the GUI thread only.
#ifndef KELVRIX_SAVERULES_H
#define KELVRIX_SAVERULES_H

#include "base/clock.h"
#include "base/records.h"

#include <QDateTime>
#include <QString>

#include <utility>

class SaveRules {
public:
    // The rules of one kind, as the save page edits them.
    struct Kind {
        QString path;
        int subPath = 0;
        QString prefix;
        int rules = 0;
        int type = 0;
    };

    // Both folders and prefixes empty, both naming rules the counter.
    SaveRules();

    void setParams(SSParam param) { m_param = std::move(param); }
    const SSParam& params() const { return m_param; }
    Kind kind(bool video) const;
    void setKind(bool video, const Kind& rules);

    // Makes the folder and returns a path in it that does not exist yet; an
    // empty text when the folder cannot be made (the counter then stays).
    QString getFileName(bool video);
    // The counter rule starts again from its first number. One counter serves
    // both kinds.
    void resetCounter() { m_counter = 0; }

    // The kind's folder followed by its sub-folder for the moment given.
    QString getPath(bool video, const QDateTime& when = currentDateTime()) const;
    // The name the next getFileName of the kind gives at that moment, without
    // counting or making folders.
    QString exampleName(bool video, const QDateTime& when = currentDateTime()) const;
    // The text that a sub-folder rule appends to the folder.
    static QString getSubPathString(int subPath, const QDateTime& when = currentDateTime());
    // The suffix of a file type, with its dot.
    static QString getTypeString(int type, bool video);
    // base plus the kind's suffix, or base plus "(n)" plus the suffix for the
    // first n from 1 whose name is free.
    QString fixDuplicate(bool video, const QString& base) const;
    // A name made earlier that another writer may have taken since: the name
    // itself while free, else "(n)" inserted before its extension for the
    // first n from 0 whose name is free.
    static QString renumberIfTaken(const QString& name);

private:
    // The kind's name for that moment with the counter rule at that number.
    QString nameAt(bool video, const QDateTime& when, int counter) const;

    SSParam m_param;
    int m_counter = 0;  // running number of the counter rule
};

#endif
