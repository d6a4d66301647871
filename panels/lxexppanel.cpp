#include "lxexppanel.h"

#include <QGroupBox>

LxExpPanel::LxExpPanel(QWidget* barParent)
    : m_barParent(barParent)
{
}

void LxExpPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/exposure.png"), "ids_expandgain");
}

void LxExpPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
