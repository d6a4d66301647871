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
//   that lost the file's blocks leaves them) is moved aside whole;
// - a line whose value would go through the binary stream is dropped, unless
//   it is a colour, the one such value the program stores (fixed in size);
//   the file as it was is moved aside and the rest written back.
// Every file moved aside and every value dropped is logged.
#ifndef KELVRIX_SETTINGSFILE_H
#define KELVRIX_SETTINGSFILE_H

#include <QString>
#include <QtGlobal>

// Far above what the program writes (a thousand calibrations take some
// hundred kilobytes).
constexpr qint64 kMaxSettingsFileSize = 4 << 20;

// The file the store may read for path: path itself, checked and repaired as
// above, or, when a repair was needed but could not be written, a file of
// this session's own (the settings then start from their defaults and are
// not kept). A file checked before and unchanged since is not read again.
QString checkedSettingsFile(const QString& path);

#endif
