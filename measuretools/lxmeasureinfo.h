// The result table under the image: one row per measurement shape of the
// current view, in the manager's order, with the 19 columns of the result
// list, each cell shown and edited as a property editor (drawn by the
// table's delegate, a widget only while it is edited). The table keeps its own copy of every
// row's record and never changes a shape: the user's row choices and edits
// leave as table messages, which the main window turns into the manager's
// choices and undoable edits; the main window keeps the rows in step.
#ifndef KELVRIX_LXMEASUREINFO_H
#define KELVRIX_LXMEASUREINFO_H

#include "measure/managertypes.h"
#include "base/shapetypes.h"

#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

class InfoDialog;
class InfoTable;
class LxMeasureItem;
class QKeyEvent;
class ResultDelegate;

class LxMeasureInfo : public QWidget {
    Q_OBJECT
public:
    explicit LxMeasureInfo(QWidget* parent = nullptr);

    // Inserts a row at item.index; appends for an index outside the rows.
    void addShapeItem(const tagShapeItem& item);
    // Replaces and refills row item.index; a bad index changes nothing.
    void updateShapeItem(const tagShapeItem& item);
    // Removes a row; a negative row removes all, a row past the end none.
    void rmShapeItem(const int& row);
    // Removes the rows between the two, both included, capped at the last.
    void rmShapeItem(const int& from, const int& to);
    // single: the row becomes the only chosen one and the current row;
    // otherwise it is toggled among the chosen rows. Posts nothing.
    void choseShapeItem(const int& row, bool single);
    // A copy of the row's record; an empty record for a row that does not exist.
    tagShapeItem getShapeItem(int row) const;
    const QList<tagShapeItem>& itemList() const { return m_itemList; }
    // Shows column i when states[i] is true; a list of another length than
    // the column count changes nothing.
    void setShapeItemStates(const QList<bool>& states);
    // Chooses every row and posts the range (row count << 16).
    void choseAllShapes(bool focus);
    // Chooses no row and posts -1.
    void cancelChose(bool focus);
    // Control and Shift are kept in g_iMulti wherever the focus is; Control+A
    // chooses all rows, Escape none. The main window passes the keys it
    // does not use itself, with focus false.
    void handleKeyPressEvent(QKeyEvent* event, bool focus);
    void handleKeyReleaseEvent(QKeyEvent* event);
    // Locks or unlocks every editor of the row, until the row is refilled.
    void setLockState(int row, bool lock);
    // Stores the record at its index and posts 1 when it differs.
    void modifyShapeItem(tagShapeItem item);
    // The chosen rows become first..last (capped at the last row), or none
    // when either is -1. Posts nothing and does not redraw.
    void addItem2List(const int& first, const int& last);
    const QList<int>& chosenRows() const { return m_chosenRows; }

signals:
    // 1 a row's record was edited, 6 a row was chosen alone, 7 a row was
    // toggled, 8 a range (high 16 bits the clicked row, low 16 the anchor;
    // row count << 16 for all rows; -1 for none).
    void postTableMsg(eMMsg msg, int value);

public slots:
    void onCellSingleClicked(QModelIndex index);
    void onCellDoubleClicked(QModelIndex index);
    // An edit in the cell the editor stands over.
    void onContentChanged(LxMeasureItem* editor);
    // A click on a visibility or lock button flips it.
    void onButtonClicked(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Redraws the cells of the row.
    void refreshRow(int row);
    // Selects every chosen row, the last one current.
    void updateChoosenList(bool focus);
    // Reads the cell's editor into a copy of the row's record and posts 1
    // when the copy differs.
    void modifyShapeItemByIndex(int row, int column, const LxMeasureItem& editor);
    // Stores item at row and posts 1 when it differs from the stored one.
    void storeChanged(int row, const tagShapeItem& item);

    QList<tagShapeItem> m_itemList;
    // The lock each row shows: its record's, or what setLockState gave it.
    QList<bool> m_rowLocks;
    InfoTable* m_table;
    ResultDelegate* m_delegate;
    InfoDialog* m_infoDialog;
    QStringList m_columnNames;
    int m_anchorRow = -1;
    QList<int> m_chosenRows;
    bool m_scrollPending = false;  // a scroll to the last row waits for the event loop
};

#endif
