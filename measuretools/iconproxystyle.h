// The style of the measurement tool bar's drop-downs: each entry is its icon
// alone, one and a half times as wide as high, blue while hovered and grey
// while checked.
#ifndef KELVRIX_ICONPROXYSTYLE_H
#define KELVRIX_ICONPROXYSTYLE_H

#include <QProxyStyle>

class IconProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    IconProxyStyle() = default;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    // Only a menu item option draws anything.
    void drawMenuItem(const QStyleOption* option, QPainter* painter) const;
};

#endif
