#include "lxpowerpanel.h"

#include <QGroupBox>

LxPowerPanel::LxPowerPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxPowerPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/light.png"), "ids_power");
}

void LxPowerPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
