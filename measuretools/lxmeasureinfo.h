// The result table under the image: one row per measurement shape of the
// current view, with the 19 columns of the result list. The main window keeps
// the rows in step with the view's measurement manager. This is the plain
// read-only grid; choosing and editing rows comes with the property editors.
#ifndef KELVRIX_LXMEASUREINFO_H
#define KELVRIX_LXMEASUREINFO_H

#include "measure/managertypes.h"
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
    // Chooses every row and reports the range.
    void choseAllShapes(bool focus);
    void cancelChose(bool focus);
    // Control and Shift are kept in g_iMulti for multiple choice wherever
    // the focus is; Control+A chooses all rows, Escape none.
    void handleKeyPressEvent(QKeyEvent* event, bool focus);
    void handleKeyReleaseEvent(QKeyEvent* event);

signals:
    // 1 row edited, 6 row chosen alone, 7 row toggled, 8 a range of rows
    // ((last << 16) | first; -1 when the choice was cleared).
    void postTableMsg(eMMsg msg, int value);

private:
    void showRow(int row);

    QList<tagShapeItem> m_itemList;
    QTableWidget* m_table;
    QStringList m_columnNames;
};

#endif
