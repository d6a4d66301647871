// A read-only grid whose cells hold property editors, as widgets or through
// its item delegate. It tells a single click from a double click with a
// 200 ms timer: a first click makes a cell current, a click on the current
// row opens the pressed cell's editor, and a double click never starts an
// edit. Mouse and wheel events go to the item delegate first, so that cells
// it draws as buttons and lists answer them as those widgets would.
#ifndef KELVRIX_INFOTABLE_H
#define KELVRIX_INFOTABLE_H

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>
#include <QTableWidget>

class QTimer;

class InfoTable : public QTableWidget {
    Q_OBJECT
public:
    // horizontal: one column per label (a result list); otherwise one row
    // per label, with the labels as row headers (a property sheet).
    InfoTable(const QStringList& labels, const bool& horizontal, QWidget* parent);

    // Opens the delegate's editor of the cell, whatever the edit triggers.
    bool openEditor(const QModelIndex& index);

signals:
    void tableCellSingleClicked(QModelIndex index);
    // A click on a cell of the current row that holds no widget: the owner
    // starts its edit at pos (viewport coordinates).
    void cellEditRequested(QModelIndex index, QPoint pos);
    void tableCellDoubleClicked(QModelIndex index);

public slots:
    void onSingleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Control+A is the owner's choice of all rows: the grid, in single
    // selection, would take it and do nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Lets the delegate of the cell at pos take the event.
    bool offerToDelegate(QEvent* event, QPoint pos);

    QTimer* m_timer;
    // Follows row moves; invalid once its row is removed before the time-out.
    QPersistentModelIndex m_pressIndex;
    QPoint m_pressPos;
};

#endif
