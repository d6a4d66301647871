#include "lxmiscpanel.h"

#include <QGroupBox>

LxMiscPanel::LxMiscPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxMiscPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/misc.png"), "ids_misc");
}

void LxMiscPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
