#include "lxchromapanel.h"

#include <QGroupBox>

LxChromaPanel::LxChromaPanel(QWidget* parent, bool withNegative)
    : m_barParent(parent)
    , m_withNegative(withNegative)
{
    initPanel();
}

void LxChromaPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/mode.png"), "ids_colorgray");
}

void LxChromaPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
