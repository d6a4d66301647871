#include "lxdfcpanel.h"

#include <QGroupBox>

LxDfcPanel::LxDfcPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxDfcPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/dfc.png"), "ids_dfc");
}

void LxDfcPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
