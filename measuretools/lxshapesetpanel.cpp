#include "lxshapesetpanel.h"

LxShapeSetPanel::LxShapeSetPanel(QWidget* parent)
    : QWidget(parent)
{
}

void LxShapeSetPanel::setProps(const QList<tagShapeProperty>& props)
{
    m_props = props;
}
