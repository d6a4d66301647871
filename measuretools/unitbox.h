// The unit lists of the measurement dialogs and the tool bar.
#ifndef KELVRIX_UNITBOX_H
#define KELVRIX_UNITBOX_H

#include <QStringList>

class QComboBox;
class QWidget;

// The length units from nanometre to inch (eUnit 1 to 6), each the unit's
// text followed by its parenthesised abbreviation, with a blank between
// them when blank is true.
QStringList lengthUnitEntries(bool blank);

// An editable box whose line edit is read-only: it shows the entry's text
// the way an edit does but takes no typing.
QComboBox* readOnlyComboBox(QWidget* parent);

#endif
