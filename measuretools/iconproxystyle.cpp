/*
 * Draws menu entries as centred icons on a coloured fill and leaves every other control to the
 * base style. pixelMetric fixes the small icon size at 24, and drawMenuItem uses that size for the
 * pixmap. sizeFromContents widens each menu item to 1.5 times its height, so a 26-pixel-high item
 * becomes 39 wide.
 */
#include "iconproxystyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

void IconProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == CE_MenuItem)
        drawMenuItem(option, painter);
    else
        QProxyStyle::drawControl(element, option, painter, widget);
}

int IconProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_SmallIconSize)
        return 24;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize IconProxyStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem)
        result.setWidth(int(1.5 * result.height()));
    return result;
}

void IconProxyStyle::drawMenuItem(const QStyleOption* option, QPainter* painter) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return;
    painter->save();
    const QRect rect = item->rect;
    // Selected takes precedence over checked, so a hovered checked entry shows blue.
    if (item->state & State_Selected)
        painter->fillRect(rect, QColor(0, 150, 250, 170));
    else if (item->checked)
        painter->fillRect(rect, QColor(170, 170, 170, 170));
    if (!item->icon.isNull()) {
        const int size = pixelMetric(PM_SmallIconSize);
        const QPixmap pixmap = item->icon.pixmap(size, QIcon::Active, QIcon::Off);
        // The x offset centres a square of the row's height inside the wider item; for a 39 by 26
        // rect the pixmap starts at left + (39 - 26 + 2) / 2 = left + 7, one pixel below the top.
        painter->drawPixmap(rect.left() + (rect.width() - rect.height() + 2) / 2, rect.top() + 1, pixmap);
    }
    painter->restore();
}
