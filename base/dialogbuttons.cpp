/*
 * Builds a right-aligned Cancel/OK row; the buttons are parented to the dialog, but the returned
 * layout has none until the caller adds it.
 */
#include "dialogbuttons.h"

#include "base/maploader.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* cancelOkRow(QDialog* dialog, const std::function<void()>& onOk)
{
    auto* cancel = new QPushButton(g_ml->value("ids_cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    auto* ok = new QPushButton(g_ml->value("ids_ok"), dialog);
    ok->setObjectName(QStringLiteral("okBtn"));
    QObject::connect(cancel, &QPushButton::released, dialog, &QDialog::reject);
    // When onOk is given, only onOk runs and the dialog stays open unless onOk closes it; the
    // dialog is the connection's context.
    if (onOk)
        QObject::connect(ok, &QPushButton::released, dialog, onOk);
    else
        QObject::connect(ok, &QPushButton::released, dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}
