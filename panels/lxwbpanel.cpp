#include "lxwbpanel.h"

#include <QGroupBox>

LxWBPanel::LxWBPanel(QWidget* barParent)
    : m_barParent(barParent)
{
}

void LxWBPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/wb.png"), "ids_whitebalance");
}

void LxWBPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
