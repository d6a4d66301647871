// The shape page of the options dialog: the default pen of each shape type.
// It only edits the owner's list, which the owner reads back after the
// dialog was accepted.
#ifndef KELVRIX_LXSHAPESETPANEL_H
#define KELVRIX_LXSHAPESETPANEL_H

#include "base/records.h"
#include "measure/managertypes.h"

#include <QList>
#include <QWidget>

class LxMeasureItem;
class QTreeWidget;

// One row of the tree: line width, colour and style editors.
class PropTreeItem : public QWidget {
    Q_OBJECT
public:
    PropTreeItem(int width, QColor colour, ePenStyle style, QWidget* parent);

    // Shows the pen without reporting a change.
    void setPen(int width, const QColor& colour, ePenStyle style);
    int getWidth() const;
    // Invalid when the editor has no colour.
    QColor getColor() const;
    int getStyle() const;

signals:
    void treeItemChanged();

private:
    LxMeasureItem* m_widthItem;
    LxMeasureItem* m_colorItem;
    LxMeasureItem* m_styleItem;
};

class LxShapeSetPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxShapeSetPanel(QWidget* parent = nullptr);

    // Takes the pens as the page's current list, entry i for shape type i,
    // and shows them without writing back into the list.
    void setProps(const QList<tagShapeProperty>& props);

public slots:
    // Every row back to width 0, solid, the type's own colour.
    void onDefBtnClicked();
    // Copies the sending row's pen into its type's entry.
    void onTreeItemChanged();

public:
    // The current list; the owner reads it after the dialog was accepted.
    QList<tagShapeProperty> m_props;

private:
    PropTreeItem* row(int type) const;
    // Shows the pen in the row without it reaching onTreeItemChanged.
    void showQuietly(int type, int width, const QColor& colour, ePenStyle style);

    QTreeWidget* m_shapeTree;
};

#endif
