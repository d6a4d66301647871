#include "lxgainpanel.h"

#include <QGroupBox>

LxGainPanel::LxGainPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxGainPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/cg.png"), "ids_cvtgain");
}

void LxGainPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
