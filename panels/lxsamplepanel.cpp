#include "lxsamplepanel.h"

#include <QGroupBox>

LxSamplePanel::LxSamplePanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxSamplePanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/sample.png"), "ids_sampling");
}

void LxSamplePanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
