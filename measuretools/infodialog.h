// The modal property dialog of one shape. It edits a copy of the shape's
// record: load it with setShapeItem, run exec, and read shapeItem after an
// accepted return. OK without a change counts as Cancel. The dialog never
// touches a shape.
#ifndef KELVRIX_INFODIALOG_H
#define KELVRIX_INFODIALOG_H

#include "base/shapetypes.h"

#include <QDialog>
#include <QStringList>

class InfoTable;
class PenColorItem;
class PenStyleItem;
class PenWidthItem;
class QCheckBox;
class QLabel;
class QLineEdit;

class InfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit InfoDialog(QWidget* parent);

    void setShapeItem(const tagShapeItem& item);
    const tagShapeItem& shapeItem() const { return m_shapeItem; }
    // The record as the dialog shows it now.
    tagShapeItem curShapeItem() const;

public slots:
    void onAccepted();
    void onLockBoxToggled(bool locked);

private:
    // Loads the measurement rows from firstRow on, in the given column; rows
    // without a value are hidden.
    void fillTableItems(int firstRow, int column, const tagShapeItem& item);

    tagShapeItem m_shapeItem;
    QStringList m_measureNames;
    QLabel* m_typeLabel;
    QLineEdit* m_nameEdit;
    QCheckBox* m_visibleBox;
    QCheckBox* m_lockBox;
    InfoTable* m_valueTable;
    PenWidthItem* m_widthItem;
    PenColorItem* m_colorItem;
    PenStyleItem* m_styleItem;
};

#endif
