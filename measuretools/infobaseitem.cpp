/*
 * A label that shows a shape's value and can turn into an editor: text items open the text dialog,
 * and other items show a line edit laid over the label. setEditState(true) starts an edit, and
 * setEditState(false), also reached from the edit's editingFinished, commits it. A changed value
 * is stored through setString or setNumber and reported by contentDidChange.
 */
#include "infobaseitem.h"

#include "base/charfold.h"
#include "measure/texteditdialog.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <cmath>

namespace {

const QString kNoValue = QStringLiteral("--");

}  // namespace

InfoBaseItem::InfoBaseItem(eItemType type, QWidget* parent)
    : QLabel(parent)
    , m_type(type)
    , m_lineEdit(new QLineEdit(this))
{
    setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lineEdit);
    m_lineEdit->hide();
    m_lineEdit->setReadOnly(true);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &InfoBaseItem::onEditingFinish);
}

void InfoBaseItem::setString(const QString& text)
{
    m_string = text;
    // Dashes appear only for a null text on an item that is not editable; an editable item shows
    // the text empty.
    setText(text.isNull() && !m_editable ? kNoValue : text);
}

void InfoBaseItem::setNumber(const double& value)
{
    m_number = value;
    // Two decimals, so 3.14159 shows as 3.14; any negative value shows dashes.
    setText(value < 0 ? kNoValue : QStringLiteral("%1").arg(value, 0, 'f', 2));
}

void InfoBaseItem::setEditState(bool begin)
{
    // A non-editable or locked item ignores both the start and the end of an edit.
    if (!m_editable || m_locked)
        return;
    if (m_type == ITEM_TEXT) {
        if (!begin)
            return;
        TextEditDialog dialog(text(), this);
        // A cancelled dialog or an unchanged text leaves the item as it was and emits no signal.
        if (dialog.exec() != QDialog::Accepted || dialog.getTextString() == text())
            return;
        setString(dialog.getTextString());
        emit contentDidChange();
        return;
    }
    if (begin) {
        m_lineEdit->show();
        m_lineEdit->setReadOnly(false);
        m_lineEdit->setText(text());
        m_lineEdit->selectAll();
        m_lineEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Return and the loss of focus that hiding causes both finish an edit;
    // only the first one ends it.
    if (m_lineEdit->isHidden())
        return;
    m_lineEdit->hide();
    m_lineEdit->setReadOnly(true);
    const QString typed = m_lineEdit->text();
    if (typed == text())
        return;
    if (m_type == ITEM_STRING) {
        setString(typed);
    } else {
        bool ok = false;
        const double value = singleByteCharSet(typed).toDouble(&ok);
        // "nan" and "inf" convert too, but no shape can take them.
        if (ok && std::isfinite(value))
            setNumber(value);
    }
    emit contentDidChange();
}

void InfoBaseItem::onEditingFinish()
{
    setEditState(false);
}
