#include "lxframepanel.h"

#include <QGroupBox>

LxFramePanel::LxFramePanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxFramePanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/speed.png"), "ids_framerate");
}

void LxFramePanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
}
