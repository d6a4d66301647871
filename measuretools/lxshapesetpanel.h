// The shape page of the options dialog: the default pen of each shape type.
#ifndef KELVRIX_LXSHAPESETPANEL_H
#define KELVRIX_LXSHAPESETPANEL_H

#include "app/records.h"

#include <QList>
#include <QWidget>

class LxShapeSetPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxShapeSetPanel(QWidget* parent = nullptr);

    // Takes the pens as the page's current list, entry i for shape type i.
    void setProps(const QList<tagShapeProperty>& props);

    // The current list; the owner reads it after the dialog was accepted.
    QList<tagShapeProperty> m_props;
};

#endif
