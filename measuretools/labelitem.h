// The label choice of a shape: "None", "All support", or one of the labels
// the shape supports. Several shown bits that are not all supported ones
// cannot be chosen here and read back as the first of them.
#ifndef KELVRIX_LABELITEM_H
#define KELVRIX_LABELITEM_H

#include "base/shapetypes.h"

#include <QComboBox>

class LabelItem : public QComboBox {
    Q_OBJECT
public:
    explicit LabelItem(QWidget* parent);

    // Rebuilds the entries for the supported bits; 0 or the same bits change
    // nothing. The shown bits stay.
    void setShapeLabel(const tagShapeLabel& label);
    // Selects the entry of the shown bits.
    void setShowLabel(const tagShapeLabel& label);
    int supported() const { return m_supported; }
    // The width that shows any entry of any shape unclipped.
    int widthForEveryEntry() const;
    int shown() const { return m_shown; }

signals:
    void labelStatesDidChange();

public slots:
    void onCurrentIndexChanged(int index);

private:
    // The entry that shows these bits; one past the last entry when no
    // supported bit is among them.
    int indexOfShown(int shown) const;
    // The supported bits in entry order.
    QList<int> supportedBits() const;

    int m_supported = 0;
    int m_shown = 0;
};

#endif
