#include "lxctrlpanel.h"

#include "app/globals.h"
#include "panels/lxpanel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

LxCtrlPanel::LxCtrlPanel(QWidget* parent)
    : QWidget(parent)
{
    initPanel();
    enablePanels(false);
    connect(this, &LxCtrlPanel::eventHotPlug, this, &LxCtrlPanel::onEventHotPlug);
}

void LxCtrlPanel::initPanel()
{
    auto* scroll = new QScrollArea(this);
    auto* content = new QWidget;
    m_panelLayout = new QVBoxLayout(content);
    for (LxPanel* panel : m_allPanels)
        m_panelLayout->addWidget(panel);
    m_panelLayout->addStretch(1);
    m_panelLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_panelLayout->setContentsMargins(1, 1, 1, 1);
    m_panelLayout->setSpacing(1);
    content->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(DpiScale(360));
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Panels repaint while the column scrolls.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, content, QOverload<>::of(&QWidget::repaint));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(scroll);
    setMaximumWidth(DpiScale(640));
}

void LxCtrlPanel::enablePanels(bool on)
{
    for (LxPanel* panel : m_allPanels)
        panel->setEnabled(on);
}

void LxCtrlPanel::reLayoutPanels()
{
    for (int i = m_allPanels.size() - 1; i >= 0; --i)
        m_panelLayout->insertWidget(0, m_allPanels.at(i));
    for (int i = m_visiblePanels.size() - 1; i >= 0; --i)
        m_visiblePanels.at(i)->setVisible(true);
}

void LxCtrlPanel::getTriggerTimeString(QString&, QString&)
{
}

void LxCtrlPanel::setIOControlParams(const IOParam&)
{
}

void LxCtrlPanel::resetTriggerCounter()
{
}

void LxCtrlPanel::notifyEvent(unsigned, unsigned)
{
}

void LxCtrlPanel::closeView(eViewType)
{
}

void LxCtrlPanel::onQuickSaveImage()
{
}

void LxCtrlPanel::onProcess(eAdvMode)
{
}

void LxCtrlPanel::onEventHotPlug(const QString&)
{
}
