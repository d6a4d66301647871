// The calibration page of the options dialog: the stored calibrations by
// name and resolution, to edit, delete or clear. It works on a copy that
// the owner takes back only when the options are accepted.
#ifndef KELVRIX_LXCALIBMANAGERPANEL_H
#define KELVRIX_LXCALIBMANAGERPANEL_H

#include "base/records.h"

#include <QList>
#include <QWidget>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class LxCalibManagerPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxCalibManagerPanel(QWidget* parent = nullptr);

    // Replaces the page's list and its rows; the last row is highlighted.
    void setCalibrations(const QList<Calibration>& calibrations);

public slots:
    void onItemClicked(QTableWidgetItem* item);
    void onItemDoubleClicked(QTableWidgetItem* item);
    void onEditBtnClicked();
    void onDeleteBtnClicked();
    void onClearBtnClicked();
    // Runs the edit dialog for the current row; nothing without one.
    void editCalibration();

public:
    // The rows' records in row order; the owner reads it after the dialog
    // was accepted.
    QList<Calibration> m_calibrations;

private:
    QTableWidget* m_table;
    QPushButton* m_editBtn;
    QPushButton* m_deleteBtn;
    QPushButton* m_clearBtn;

    // Shows the record in the row's two cells.
    void showRow(int row, const Calibration& calibration);
    void removeAllRows();
};

#endif
