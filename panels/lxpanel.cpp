/*
 * Builds the frame around a subclass's title bar and body, and tracks two flags: collapsed,
 * toggled from the title bar, and compact. initPanel calls the subclass's initNavBar and
 * initGroupBox and then stacks whatever they created in a margin-free vertical layout, so both
 * must set m_navBar and m_groupBox there; a null one is skipped. The body's visibility is always
 * compact || !collapsed, so compact mode shows the body whatever the collapsed flag says. Collapse
 * toggles are ignored while compact, and the flag survives for the return to normal mode.
 */
#include "lxpanel.h"

#include "base/globals.h"
#include "base/maploader.h"
#include "panels/lxnavbar.h"

#include <QGroupBox>
#include <QVBoxLayout>

LxPanel::LxPanel(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    // A disabled control shows greyed, not in the panel's text colour; the
    // title, a button that is never enabled, keeps that colour.
    setStyleSheet(QStringLiteral("QWidget{color:rgb(38, 38, 38);} QWidget:disabled{color:rgb(150, 150, 150);} "
                                 "LxToolButton:disabled{color:rgb(38, 38, 38);}"));
}

void LxPanel::initPanel()
{
    initNavBar();
    // Connected before initGroupBox runs, so the title bar can toggle the body once it exists.
    if (m_navBar)
        connect(m_navBar, &LxNavBar::switchHideStatus, this, &LxPanel::hideGroupBox);
    initGroupBox();
    m_layout = new QVBoxLayout;
    if (m_navBar) {
        m_layout->addWidget(m_navBar);
    }
    if (m_groupBox) {
        m_groupBox->setAlignment(Qt::AlignTop);
        m_layout->addWidget(m_groupBox);
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setLayout(m_layout);
}

void LxPanel::createNavBar(QWidget* barParent, const QString& iconPath, const char* titleId)
{
    m_iconPath = iconPath;
    // The title text is looked up by id in the g_ml map; the icon path is kept so the dock bar can
    // reuse both.
    m_title = g_ml->value(titleId);
    m_navBar = new LxNavBar(initIcon(m_iconPath), m_title, barParent);
}

void LxPanel::hideGroupBox()
{
    changePanelStatus();
}

void LxPanel::changePanelStatus()
{
    // While compact the body must stay shown, so the flag is left untouched rather than toggled.
    if (m_compact)
        return;
    m_collapsed = !m_collapsed;
    if (m_groupBox)
        m_groupBox->setVisible(!m_collapsed);
    if (m_navBar)
        m_navBar->swithIcon(m_collapsed);
    // The hook runs last, so an override sees the new collapsed flag and the body's new
    // visibility.
    hideStatusChanged();
}

void LxPanel::reset(bool compact)
{
    m_compact = compact;
    if (m_navBar)
        m_navBar->reset(compact);
    if (m_groupBox)
        m_groupBox->setVisible(compact || !m_collapsed);
    // Width cap: 360 in compact mode, 640 in normal mode, both scaled by DpiScale.
    setMaximumWidth(DpiScale(compact ? 360 : 640));
}

void LxPanel::switchNavBar()
{
    m_compact = !m_compact;
    if (m_groupBox)
        m_groupBox->setVisible(m_compact || !m_collapsed);
    if (m_navBar)
        m_navBar->switchNavBar();
    setMaximumWidth(DpiScale(m_compact ? 360 : 640));
}

void LxPanel::setEnable(bool on)
{
    if (m_groupBox)
        m_groupBox->setEnabled(on);
}

QIcon LxPanel::initIcon(const QString& path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(path, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}
