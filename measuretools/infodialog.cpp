/*
 * Builds the shape property dialog from three groups: the basic fields, a one-column table of
 * measurement cells, and the pen appearance. It moves a tagShapeItem in and out of them.
 * setShapeItem copies the record into m_shapeItem and into every widget. curShapeItem starts from
 * that copy and overlays what the widgets show, and onAccepted compares the two to choose between
 * accept and reject. The fill and read loops use a field's index as its row in column 0, so the
 * table rows must keep the order of m_measureNames.
 */
#include "infodialog.h"

#include "base/columns.h"
#include "base/maploader.h"
#include "base/shapenames.h"
#include "measuretools/infotable.h"
#include "measuretools/lxmeasureitem.h"
#include "measuretools/measurefields.h"
#include "measuretools/penitems.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Width of the value column; the row header gets whatever the table's size hint leaves beyond it.
const int kValueWidth = 140;

// The measurement rows, without any whose text a language file gave to one
// of the basic fields above the table.
QStringList measureNames()
{
    QStringList names = getMeasureList(true);
    // removeAll matches by text, so every row whose name equals one of these four texts is
    // dropped, not just the first.
    for (const char* id : {"ids_layer0", "ids_lock", "ids_type", "ids_name"})
        names.removeAll(g_ml->value(id));
    return names;
}

}  // namespace

// m_measureNames is declared before m_valueTable in the header, so it is filled before the table
// takes it as its row labels.
InfoDialog::InfoDialog(QWidget* parent)
    : QDialog(parent)
    , m_measureNames(measureNames())
    , m_typeLabel(new QLabel(QStringLiteral("type"), this))
    , m_nameEdit(new QLineEdit(this))
    , m_visibleBox(new QCheckBox(g_ml->value("ids_layer0"), this))
    , m_lockBox(new QCheckBox(g_ml->value("ids_lock"), this))
    , m_valueTable(new InfoTable(m_measureNames, false, this))
    , m_widthItem(new PenWidthItem(0, this))
    , m_colorItem(new PenColorItem(QColor(QStringLiteral("red")), this))
    , m_styleItem(new PenStyleItem(PENSTYLE_SOLID, this))
{
    setWindowTitle(g_ml->value("ids_property"));
    // The dialog can't be maximised and has no help button; with setFixedSize at the end it keeps
    // one size.
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint & ~Qt::WindowContextHelpButtonHint);

    auto* basic = new QGroupBox(g_ml->value("ids_basic"), this);
    auto* basicGrid = new QGridLayout(basic);
    basicGrid->addWidget(new QLabel(g_ml->value("ids_type"), basic), 0, 0);
    basicGrid->addWidget(m_typeLabel, 0, 1);
    basicGrid->addWidget(new QLabel(g_ml->value("ids_name"), basic), 1, 0);
    basicGrid->addWidget(m_nameEdit, 1, 1);
    basicGrid->addWidget(m_visibleBox, 2, 0);
    basicGrid->addWidget(m_lockBox, 2, 1);
    // Connected before any record is loaded, so setShapeItem checking the box for a locked record
    // also disables the editors through this slot.
    connect(m_lockBox, &QCheckBox::toggled, this, &InfoDialog::onLockBoxToggled);

    m_valueTable->setColumnCount(1);
    for (int row = 0; row < m_measureNames.size(); ++row)
        m_valueTable->setCellWidget(row, 0, new LxMeasureItem(itemType(m_measureNames.at(row)), m_valueTable));
    m_valueTable->setColumnWidth(0, kValueWidth);
    // The row header takes the rest of the table's hinted width; for example, a hint of 200 leaves
    // 60 pixels for the names beside the 140-pixel column.
    m_valueTable->verticalHeader()->setFixedWidth(m_valueTable->sizeHint().width() - kValueWidth);
    auto* values = new QGroupBox(this);
    auto* valuesLayout = new QVBoxLayout(values);
    valuesLayout->addWidget(m_valueTable);

    auto* appearance = new QGroupBox(g_ml->value("ids_appearance"), this);
    auto* appearanceGrid = new QGridLayout(appearance);
    appearanceGrid->addWidget(new QLabel(g_ml->value("ids_linewidth"), appearance), 0, 0);
    appearanceGrid->addWidget(m_widthItem, 0, 1);
    appearanceGrid->addWidget(new QLabel(g_ml->value("ids_linecolor"), appearance), 1, 0);
    appearanceGrid->addWidget(m_colorItem, 1, 1);
    appearanceGrid->addWidget(new QLabel(g_ml->value("ids_linestyle"), appearance), 2, 0);
    appearanceGrid->addWidget(m_styleItem, 2, 1);

    auto* cancel = new QPushButton(g_ml->value("ids_cancel"), this);
    // Cancel is no auto-default button, so it does not become the button Enter presses.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(g_ml->value("ids_ok"), this);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    // OK goes through onAccepted, which turns an unchanged record into a reject.
    connect(ok, &QPushButton::released, this, &InfoDialog::onAccepted);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* main = new QVBoxLayout(this);
    main->addWidget(basic);
    main->addWidget(values);
    main->addWidget(appearance);
    main->addLayout(buttons);
    // Called last, once all groups are in the layout, so the fixed size fits all of them.
    setFixedSize(sizeHint());
}

void InfoDialog::setShapeItem(const tagShapeItem& item)
{
    // This copy stays as loaded while the user edits; curShapeItem builds on it and onAccepted
    // compares against it.
    m_shapeItem = item;
    m_typeLabel->setText(typeToString(item.type));
    m_nameEdit->setText(item.name);
    m_visibleBox->setChecked(item.visible);
    m_lockBox->setChecked(item.lock);
    m_widthItem->setValue(item.lineWidth);
    m_colorItem->setPenColor(item.lineColor);
    // The line style is kept as the entry index of the style list.
    m_styleItem->setCurrentIndex(item.lineStyle);
    fillTableItems(0, 0, item);
}

void InfoDialog::fillTableItems(int firstRow, int column, const tagShapeItem& item)
{
    // No row stays current across a record change, so the first click on the new record only
    // selects its row. InfoTable opens an editor only on a click in the current row.
    m_valueTable->setCurrentCell(-1, -1);
    for (int field = 0; field < MEASURE_FIELD_COUNT; ++field) {
        const int row = firstRow + field;
        auto* editor = qobject_cast<LxMeasureItem*>(m_valueTable->cellWidget(row, column));
        if (!editor)
            continue;
        // Rows are shown again when a value exists, so loading another shape brings back rows
        // hidden for the previous one.
        m_valueTable->setRowHidden(row, !measureFieldGiven(item, field));
        fillMeasureField(editor, field, item);
    }
}

tagShapeItem InfoDialog::curShapeItem() const
{
    // Starting from the loaded copy keeps every field that no widget here shows.
    tagShapeItem item = m_shapeItem;
    item.name = m_nameEdit->text();
    item.visible = m_visibleBox->isChecked();
    item.lock = m_lockBox->isChecked();
    item.lineWidth = m_widthItem->value();
    item.lineColor = m_colorItem->penColor();
    item.lineStyle = m_styleItem->currentIndex();
    for (int field = 0; field < MEASURE_FIELD_COUNT; ++field) {
        if (auto* editor = qobject_cast<LxMeasureItem*>(m_valueTable->cellWidget(field, 0)))
            readMeasureField(*editor, field, &item);
    }
    // "None" alone keeps the shown label; only a label choice changes it here.
    if (item.label.shown == 0)
        item.label.shown = m_shapeItem.label.shown;
    return item;
}

void InfoDialog::onAccepted()
{
    const tagShapeItem item = curShapeItem();
    // An unchanged record closes as Rejected, so a caller sees Accepted only after a real edit.
    if (item == m_shapeItem) {
        reject();
        return;
    }
    // Stored so that shapeItem returns the edited record after exec.
    m_shapeItem = item;
    accept();
}

void InfoDialog::onLockBoxToggled(bool locked)
{
    // The lock box and the type label stay enabled, so the user can unlock again.
    for (QWidget* w : {static_cast<QWidget*>(m_visibleBox), static_cast<QWidget*>(m_nameEdit),
                       static_cast<QWidget*>(m_valueTable), static_cast<QWidget*>(m_widthItem),
                       static_cast<QWidget*>(m_colorItem), static_cast<QWidget*>(m_styleItem)})
        w->setEnabled(!locked);
}
