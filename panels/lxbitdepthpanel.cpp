#include "lxbitdepthpanel.h"

#include <QGroupBox>

LxBitdepthPanel::LxBitdepthPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxBitdepthPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/bitdepth.png"), "ids_bitdepth");
}

void LxBitdepthPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
