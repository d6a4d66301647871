#include "lxflippanel.h"

#include <QGroupBox>

LxFlipPanel::LxFlipPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxFlipPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/flip.png"), "ids_flip");
}

void LxFlipPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
