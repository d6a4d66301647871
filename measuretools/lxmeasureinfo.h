// The result table under the image: one row per measurement shape of the
// current view, with the 19 columns of the result list. The main window keeps
// the rows in step with the view's measurement manager. This is the plain
// read-only grid; choosing and editing rows comes with the property editors.
#ifndef KELVRIX_LXMEASUREINFO_H
#define KELVRIX_LXMEASUREINFO_H

#include "measure/shapetypes.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QKeyEvent;
class QTableWidget;

class LxMeasureInfo : public QWidget {
    Q_OBJECT
public:
    explicit LxMeasureInfo(QWidget* parent = nullptr);

    // Hides each column whose flag is false; a list of another length than
    // the column count changes nothing.
    void setShapeItemStates(const QList<bool>& states);
    // Inserts a row at the record's index; appends for an index out of range.
    void addShapeItem(const tagShapeItem& item);
    // Replaces row item.index; a bad index changes nothing.
    void updateShapeItem(const tagShapeItem& item);
    // Removes a row; a negative index removes all.
    void rmShapeItem(int index);
    // A copy of the row's record; an empty record for a bad index.
    tagShapeItem getShapeItem(int index) const;
    const QList<tagShapeItem>& itemList() const { return m_itemList; }

    // True makes the row the only chosen row; false toggles it.
    void choseShapeItem(int index, bool alone);
    void choseAllShapes(bool notify);
    void cancelChose(bool notify);
    void handleKeyPressEvent(QKeyEvent* event, bool fromTable);
    void handleKeyReleaseEvent(QKeyEvent* event);

private:
    void showRow(int row);

    QList<tagShapeItem> m_itemList;
    QTableWidget* m_table;
    QStringList m_columnNames;
};

#endif
