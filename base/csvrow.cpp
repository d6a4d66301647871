#include "csvrow.h"

#include "base/shapenames.h"

#include <QStringList>

namespace {

// A text cell that holds a separator, a quote or a line break is quoted with
// its quotes doubled, so that a name typed by the user cannot split the row.
QString textCell(const QString& text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    for (const QChar c : text) {
        if (special.contains(c)) {
            QString quoted = text;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}

}  // namespace

QString string2String(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString point2String(const QPointF& point)
{
    if (point.x() == 0 && point.y() == 0)
        return QLatin1String("");
    return QStringLiteral("\"(%1,%2)\"")
        .arg(QString::number(point.x(), 'f', 2), QString::number(point.y(), 'f', 2));
}

QString double2String(double value)
{
    return value < 0 ? QString(QLatin1String("")) : QString::number(value, 'f', 2);
}

QString formatShapeItem(const tagShapeItem& item)
{
    return QStringList{
        textCell(typeToString(item.type)),
        textCell(string2String(item.name)),
        textCell(string2String(item.text)),
        point2String(item.center),
        point2String(item.start),
        point2String(item.end),
        double2String(item.diameter),
        double2String(item.perimeter),
        double2String(item.area),
        double2String(item.length),
        double2String(item.angle),
        double2String(item.distance),
        double2String(item.width),
    }.join(QLatin1Char(','));
}
