// The check a settings file passes before the store reads it. The store's
// INI reader turns a value written as "@Variant(...)" or "@DateTime(...)"
// into an object through a binary stream the moment its section is first
// used, and a save parses every section of the file: a damaged or crafted
// value (a list claiming 2^31 entries, lists nested fifty thousand deep, a
// picture that decodes to gigabytes) would end or stall the program before
// any of its own checks ran. So the file's text is checked first, with the
// reader's own rules for lines, quotes and escapes:
// - a file that is no regular file, is larger than kMaxSettingsFileSize,
//   cannot be opened or holds NUL bytes (never written by the store; a disk
//   that lost the file's blocks leaves them) is moved aside whole; its kind
//   and size are taken from the file system first, so a FIFO, socket or
//   device is never opened for reading and a file over the limit never read;
// - a line whose value would go through the binary stream is dropped, unless
//   it is a colour, the one such value the program stores (fixed in size);
//   the file as it was is moved aside and the rest written back.
// A lock file of the store's beside the file that is no regular file is
// moved aside too: the store reads one it finds there when it writes, and a
// FIFO would stall that read for good.
// - a file whose section lines would keep the store's reader busy for long
//   (it looks for each one's "]" through the rest of the file: most of a
//   second and more) is moved aside whole; a few such lines cost it little,
//   in a file of any size.
// The check makes one pass over the text, looking at each byte a bounded
// number of times.
// Every file moved aside and every value dropped is logged, and the user is
// told (SettingsNotice).
#ifndef KELVRIX_SETTINGSFILE_H
#define KELVRIX_SETTINGSFILE_H

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <functional>

// The largest file read, and so the largest the store may leave behind
// (SettingsWrite): above the largest the program's own settings can take as
// the store writes them (some 2.6 MB, with every text at its longest in
// characters written as the longest escapes).
constexpr qint64 kMaxSettingsFileSize = 4 << 20;

// The file the store may read for path: path itself, checked and repaired as
// above, or, when a repair was needed but could not be written, a file of
// this session's own (the settings then start from their defaults and are
// not kept). A file checked before and unchanged since is not read again.
QString checkedSettingsFile(const QString& path);
// The same check made now, whatever was checked before; looks, when given,
// receives how many times it looked at a byte of the file's text.
QString checkSettingsFile(const QString& path, qint64* looks = nullptr);

// A name beside path that nothing has yet, telling what it holds and when it
// was made: "Kelvrix.conf.damaged-20240131-235959".
QString freeNameBeside(const QString& path, const QString& what);

// What a session's settings are written to beside path when another program
// holds its lock: "Kelvrix.conf.unsaved-20240131-235959".
QString unsavedNameBeside(const QString& path);
// Of those files beside path, keeps keep, or when it is empty the latest by
// the time in its name, and removes the others: none is read back, and the
// user is told of the latest only. The file kept, or an empty text when there
// is none. Nothing else bearing such a name is touched.
QString keepLatestUnsaved(const QString& path, const QString& keep = QString());

// What the user is to be told about the settings file.
struct SettingsNotice {
    enum Kind {
        SetAside,   // the file could not be used as it was: it was renamed to aside
        NotKept,    // the settings cannot be written: this session's changes are lost
        KeptAside,  // another program holds the file's lock: this session's settings went to aside
        KeptAsideBefore,  // an earlier session's settings wait, unread, in aside (the lock was held then)
    };
    enum Reason {
        Damaged,      // content the store is not to read
        NotRegular,   // no regular file
        SystemError,  // error holds the system's error number, 0 when the system gave none
        Locked,       // another program holds the lock
    };
    Kind kind;
    Reason reason;
    int error;
    QString file;  // the settings file, or the folder that cannot be written
    QString aside;
};
// Who tells the user (the program installs it; tests may); without one, the
// log alone tells. It may be called on any thread that uses the store.
void setSettingsNoticeFunction(std::function<void(const SettingsNotice&)> tell);
void tellSettingsNotice(const SettingsNotice& notice);

// Writes of the settings file by the store since the program started.
int settingsFileWrites();

// The reason of a system error number as the log gives it; for 0, that the
// system gave none.
QString systemReason(int error);

// One write of a store to its file, around the store's sync. Made before it,
// it keeps the file as it is: open, and under a second name beside it, a
// hidden hard link (which takes no data blocks, so a full disk allows it).
// finish() after the sync then judges what the store left, and takes as not
// written
// - a file larger than kMaxSettingsFileSize (the next start would not read it,
//   and all settings would go);
// - a file cut short: the store's writer does not look at the error of the
//   last flush it makes, and renames what reached the disk into place. It
//   ends every line with a line break and writes one key a line, so a file
//   it wrote whole ends with a line break (or is empty, for no keys) and
//   holds as many keys as the store, where a cut one lacks either;
// - a file whose flush to the disk fails.
// finish() then replaces such a file with the one kept (in between, the
// system can be asked why, with the disk as the write left it): the link
// renamed back over it,
// or, where no link could be made, its bytes written back; a file that was
// not there before is removed. A file written whole is flushed to the disk,
// and its folder too, so that its new name is kept. Links that writes of
// processes which are gone left behind (a crash in between) are removed at
// the next write.
class SettingsWrite {
public:
    explicit SettingsWrite(const QString& path);
    ~SettingsWrite();
    SettingsWrite(const SettingsWrite&) = delete;
    SettingsWrite& operator=(const SettingsWrite&) = delete;

    enum Outcome {
        Unchanged,   // the store did not write the file
        Written,     // it wrote the file whole
        NotWritten,  // it wrote the file, which is as it was again; the caller tells why
    };
    // After the store's sync; keys: how many keys the store holds then.
    Outcome judge(const std::function<int()>& keys);
    // For NotWritten: the system's error number when it told one (the
    // flush's, or EFBIG for a file over the limit), else 0; and the least
    // size the write needed: a byte beyond where it was cut, or the size of
    // the file as it was when that is larger (the store writes much the same
    // text again).
    int error() const { return m_error; }
    qint64 needed() const { return qMax(m_size, m_reached + 1); }
    // Puts a file not written back as it was, or flushes the folder of one
    // written; done when the write goes, if not before.
    void finish();

private:
    Outcome check(const std::function<int()>& keys);
    void putBack();

    QString m_target;  // the file path names (links followed), which the store replaces
    QString m_kept;    // the hidden link to the file as it was; empty when none was made
    QFile m_before;    // the file as it was; not open when there was none
    qint64 m_size = -1;
    unsigned m_mode = 0;
    quint64 m_device = 0, m_inode = 0;
    qint64 m_modifiedNs = 0;
    int m_error = 0;
    qint64 m_reached = 0;
    Outcome m_outcome = Unchanged;
    bool m_finished = false;
};

#endif
