#include "lxtecpanel.h"

#include <QGroupBox>

LxTecPanel::LxTecPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxTecPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/cooling.png"), "ids_cool");
}

void LxTecPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
