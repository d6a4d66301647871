// The pen editors of a shape: line width (0 to 8), line colour (21 named
// colours) and line style (the five ePenStyle values).
#ifndef KELVRIX_PENITEMS_H
#define KELVRIX_PENITEMS_H

#include "measure/managertypes.h"

#include <QColor>
#include <QComboBox>
#include <QSpinBox>
#include <QStringList>

class PenWidthItem : public QSpinBox {
    Q_OBJECT
public:
    PenWidthItem(int width, QWidget* parent);

signals:
    void penWidthDidChange();
};

class PenColorItem : public QComboBox {
    Q_OBJECT
public:
    PenColorItem(QColor color, QWidget* parent);

    // A colour none of the names matches selects the first entry, "red".
    void setPenColor(const QColor& color);
    // The first entry with the same red, green and blue; 0 when none has.
    int getColorFromQColor(QColor color) const;
    static bool compareColors(QColor a, QColor b);
    // The named colour of the current entry.
    QColor penColor() const;

signals:
    void penColorDidChange();

private:
    QStringList m_colorNames;
};

class PenStyleItem : public QComboBox {
    Q_OBJECT
public:
    PenStyleItem(ePenStyle style, QWidget* parent);

signals:
    void penStyleDidChange();
};

#endif
