#include "lxcolorpanel.h"

#include <QGroupBox>

LxColorPanel::LxColorPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxColorPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/color.png"), "ids_coloradjust");
}

void LxColorPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
