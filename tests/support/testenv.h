// What every test binary shares: the folder of the program under test and a
// private scratch folder.
#ifndef KELVRIX_TESTENV_H
#define KELVRIX_TESTENV_H

#include <QString>
#include <QStringList>

namespace testenv {

// The build's bin folder: the program, its camera libraries and language files.
QString binDir();
// A folder private to this test binary, removed when it ends.
QString scratchDir();

// Copies each file into the folder under its own name; false when one fails.
bool copyInto(const QStringList& files, const QString& folder);

}  // namespace testenv

#endif
