/*
 * Lists calibrations in a two-column table with Edit, Delete and Clear buttons and keeps
 * m_calibrations aligned with it, so that row i shows entry i. Each change updates the list and
 * the table together. Edit and Delete stay disabled until a cell is clicked. setCalibrations and
 * Delete enable Clear only while entries remain. Edits go through LxCalibEditDlg and deletions
 * through a confirmation message.
 */
#include "lxcalibmanagerpanel.h"

#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "measuretools/lxcalibeditdlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

LxCalibManagerPanel::LxCalibManagerPanel(QWidget* parent)
    : QWidget(parent)
    , m_table(new QTableWidget(0, 2, this))
    , m_editBtn(new QPushButton(g_ml->value("ids_edit"), this))
    , m_deleteBtn(new QPushButton(g_ml->value("ids_del"), this))
    , m_clearBtn(new QPushButton(g_ml->value("IDD_MAG.cla"), this))
{
    m_table->setHorizontalHeaderLabels({g_ml->value("ids_name"), g_ml->value("ids_res")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Both columns share the width equally.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place; all changes go through the dialog.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Disabled until a cell click gives them a row to act on.
    m_editBtn->setEnabled(false);
    m_deleteBtn->setEnabled(false);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_editBtn);
    buttons->addWidget(m_deleteBtn);
    buttons->addWidget(m_clearBtn);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    connect(m_table, &QTableWidget::itemClicked, this, &LxCalibManagerPanel::onItemClicked);
    connect(m_table, &QTableWidget::itemDoubleClicked, this, &LxCalibManagerPanel::onItemDoubleClicked);
    connect(m_editBtn, &QPushButton::clicked, this, &LxCalibManagerPanel::onEditBtnClicked);
    connect(m_deleteBtn, &QPushButton::clicked, this, &LxCalibManagerPanel::onDeleteBtnClicked);
    connect(m_clearBtn, &QPushButton::clicked, this, &LxCalibManagerPanel::onClearBtnClicked);
}

void LxCalibManagerPanel::setCalibrations(const QList<Calibration>& calibrations)
{
    // A second call replaces the rows instead of appending to them.
    removeAllRows();
    m_clearBtn->setEnabled(!calibrations.isEmpty());
    m_calibrations = calibrations;
    for (int row = 0; row < m_calibrations.size(); ++row) {
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem);
        // Empty items are created first because showRow only fills items that already exist.
        m_table->setItem(row, 1, new QTableWidgetItem);
        showRow(row, m_calibrations.at(row));
        // The last row is marked as selected; the Edit and Delete buttons stay as they were until
        // a click.
        if (row == m_calibrations.size() - 1) {
            m_table->item(row, 0)->setSelected(true);
            m_table->item(row, 1)->setSelected(true);
        }
    }
}

void LxCalibManagerPanel::onItemClicked(QTableWidgetItem*)
{
    m_editBtn->setEnabled(true);
    m_deleteBtn->setEnabled(true);
}

void LxCalibManagerPanel::onItemDoubleClicked(QTableWidgetItem*)
{
    editCalibration();
}

void LxCalibManagerPanel::onEditBtnClicked()
{
    editCalibration();
}

void LxCalibManagerPanel::editCalibration()
{
    // currentRow is -1 when no row is current; the bounds test also covers an emptied list.
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_calibrations.size())
        return;
    // The whole list goes to the dialog for its duplicate-name test.
    LxCalibEditDlg dialog(m_calibrations.at(row), m_calibrations, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Calibration edited = dialog.getCalibration();
    showRow(row, edited);
    // The table and the list change together, so the row stays aligned with its entry.
    m_calibrations[row] = edited;
}

void LxCalibManagerPanel::onDeleteBtnClicked()
{
    // Nothing is removed unless the user confirms with OK.
    if (LxMessageBox(this, g_ml->value("ids_deleteitem"), MSG_OK | MSG_CANCEL, MSG_OK).display() != MSG_OK)
        return;
    const int row = m_table->currentRow();
    if (row >= 0 && row < m_calibrations.size()) {
        // The same index leaves both the list and the table, which keeps them aligned.
        m_calibrations.removeAt(row);
        m_table->removeRow(row);
    }
    m_clearBtn->setEnabled(!m_calibrations.isEmpty());
}

void LxCalibManagerPanel::onClearBtnClicked()
{
    if (LxMessageBox(this, g_ml->value("ids_deleteallitem"), MSG_OK | MSG_CANCEL, MSG_OK).display() != MSG_OK)
        return;
    m_calibrations.clear();
    removeAllRows();
}

void LxCalibManagerPanel::showRow(int row, const Calibration& calibration)
{
    QTableWidgetItem* name = m_table->item(row, 0);
    QTableWidgetItem* resolution = m_table->item(row, 1);
    name->setText(calibration.name);
    // Two decimals, so 2.5 shows as "2.50".
    resolution->setText(QString::number(calibration.resolution, 'f', 2));
    name->setTextAlignment(Qt::AlignCenter);
    resolution->setTextAlignment(Qt::AlignCenter);
}

void LxCalibManagerPanel::removeAllRows()
{
    // Removing from the last row down leaves the indices of the remaining rows unchanged.
    for (int row = m_table->rowCount() - 1; row >= 0; --row)
        m_table->removeRow(row);
}
