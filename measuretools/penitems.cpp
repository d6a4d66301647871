/*
 * Builds the three pen editors as plain Qt controls, each passing its control's own change signal
 * on as its pen signal. Each constructor connects first and sets the start value last, so that
 * signal fires only when the value differs from the control's default.
 */
#include "penitems.h"

#include "base/resources.h"

#include <QIcon>
#include <QPixmap>

namespace {

const QSize kIconSize(64, 16);

}  // namespace

PenWidthItem::PenWidthItem(int width, QWidget* parent)
    : QSpinBox(parent)
{
    // The range is set before the value, so a width above 8 is clamped down to 8.
    setRange(0, 8);
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &PenWidthItem::penWidthDidChange);
    setValue(width);
}

PenColorItem::PenColorItem(QColor color, QWidget* parent)
    : QComboBox(parent)
    , m_colorNames({"red", "brown", "darkred", "orangered", "pink", "deeppink", "purple", "indigo", "yellow",
                    "gold", "darkgreen", "forestgreen", "green", "lime", "darkblue", "blue", "mediumblue",
                    "lightblue", "gray", "black", "white"})
{
    setIconSize(kIconSize);
    for (const QString& name : m_colorNames) {
        QPixmap swatch(64, 14);
        swatch.fill(QColor(name));
        // An entry carries only a swatch icon and no text, and its index is its position in
        // m_colorNames.
        addItem(QIcon(swatch), QString());
    }
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PenColorItem::penColorDidChange);
    setPenColor(color);
}

void PenColorItem::setPenColor(const QColor& color)
{
    setCurrentIndex(getColorFromQColor(color));
}

int PenColorItem::getColorFromQColor(QColor color) const
{
    for (int i = 0; i < m_colorNames.size(); ++i) {
        if (compareColors(QColor(m_colorNames.at(i)), color))
            return i;
    }
    return 0;
}

bool PenColorItem::compareColors(QColor a, QColor b)
{
    // Alpha is ignored, so blue at any opacity still finds "blue" at index 15.
    return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue();
}

QColor PenColorItem::penColor() const
{
    return QColor(m_colorNames.value(currentIndex(), m_colorNames.first()));
}

PenStyleItem::PenStyleItem(ePenStyle style, QWidget* parent)
    : QComboBox(parent)
{
    initResources();
    setIconSize(kIconSize);
    // The icons follow ePenStyle's order, so the style value serves directly as the entry index.
    for (const char* name : {"line_solid", "line_dashed", "line_dotted", "line_dash_dot", "line_dash_dot_dot"})
        addItem(QIcon(QStringLiteral(":/images/%1.png").arg(QLatin1String(name))), QString());
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PenStyleItem::penStyleDidChange);
    setCurrentIndex(style);
}
