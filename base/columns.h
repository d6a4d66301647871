// The result-table columns, translated for display or as fixed keys for the
// settings store, and the editor kind of a column.
#ifndef KELVRIX_COLUMNS_H
#define KELVRIX_COLUMNS_H

#include "base/itemtype.h"

#include <QString>
#include <QStringList>

// The 12 measurement columns.
QStringList getMeasureList(bool translated);
// The 19 result-table columns: visible, lock, type, name, the measurement
// columns, line width, line colour, line style.
QStringList getInfoList(bool translated);
// The CSV header: type, name and the measurement columns (14 entries; the
// writer drops the label column).
QStringList getExportHeader(bool translated);
// The editor kind of a translated column text; a number for any other text.
eItemType itemType(const QString& column);

#endif
