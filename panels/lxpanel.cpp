#include "lxpanel.h"

#include "app/globals.h"

LxPanel::LxPanel(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void LxPanel::reset(bool compact)
{
    m_compact = compact;
    setMaximumWidth(DpiScale(compact ? 360 : 640));
}

void LxPanel::switchNavBar()
{
    reset(!m_compact);
}
