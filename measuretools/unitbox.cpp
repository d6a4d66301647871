/*
 * Builds translated length-unit labels, and a combo box that shows entries but takes no typing.
 */
#include "unitbox.h"

#include "base/maploader.h"

#include <QComboBox>
#include <QLineEdit>

QStringList lengthUnitEntries(bool blank)
{
    const QString gap = blank ? QStringLiteral(" ") : QString();
    const auto entry = [&gap](const char* id, const QString& abbreviation) {
        // With blank true an entry reads as the unit's text, a space, then "(mm)". Only the
        // micrometre abbreviation comes from the translation table.
        return g_ml->value(id) + gap + QLatin1Char('(') + abbreviation + QLatin1Char(')');
    };
    return {entry("ids_nm", QStringLiteral("nm")), entry("ids_um", g_ml->value("ids_abbrum")),
            entry("ids_mm", QStringLiteral("mm")), entry("ids_cm", QStringLiteral("cm")),
            entry("ids_m", QStringLiteral("m")),   entry("ids_in", QStringLiteral("in"))};
}

QComboBox* readOnlyComboBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->lineEdit()->setReadOnly(true);
    return box;
}
