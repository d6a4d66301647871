#include "lxadvbar.h"

#include "base/globals.h"
#include "base/maploader.h"

#include <QAction>
#include <QIcon>

LxAdvBar::LxAdvBar(QWidget* parent)
    : QToolBar(parent)
{
    setStyleSheet(QStringLiteral(";"));
    setIconSize(QSize(TOOLBARSIZE, TOOLBARSIZE));
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
    m_evfAct = new QAction(QIcon(QStringLiteral(":/images/evf.svg")), g_ml->value("ids_stitch"), this);
    m_evfAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_edfAct = new QAction(QIcon(QStringLiteral(":/images/edf.svg")), g_ml->value("ids_edf"), this);
    m_edfAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // A mode that runs shows its button pressed.
    m_evfAct->setCheckable(true);
    m_edfAct->setCheckable(true);
    addAction(m_evfAct);
    addAction(m_edfAct);
    m_evfAct->setEnabled(false);
    m_edfAct->setEnabled(false);
    connect(m_evfAct, &QAction::triggered, this, &LxAdvBar::onEVFActionClicked);
    connect(m_edfAct, &QAction::triggered, this, &LxAdvBar::onEDFActionClicked);
}

void LxAdvBar::showRunning(bool running)
{
    if (running || !(m_evfOn || m_edfOn))
        return;
    m_evfOn = m_edfOn = false;
    m_evfAct->setChecked(false);
    m_edfAct->setChecked(false);
    m_evfAct->setEnabled(true);
    m_edfAct->setEnabled(true);
}

void LxAdvBar::enableAdv(bool on)
{
    m_evfAct->setEnabled(on);
    m_edfAct->setEnabled(on);
}

void LxAdvBar::reset()
{
    if (m_evfOn) {
        m_evfOn = false;
        m_evfAct->setChecked(false);
        emit process(ADV_STITCH);
    } else if (m_edfOn) {
        m_edfOn = false;
        m_edfAct->setChecked(false);
        emit process(ADV_EDF);
    }
}

void LxAdvBar::onEVFActionClicked()
{
    m_evfOn = !m_evfOn;
    m_evfAct->setChecked(m_evfOn);
    m_edfAct->setEnabled(!m_evfOn);
    emit process(ADV_STITCH);
}

void LxAdvBar::onEDFActionClicked()
{
    m_edfOn = !m_edfOn;
    m_edfAct->setChecked(m_edfOn);
    m_evfAct->setEnabled(!m_edfOn);
    emit process(ADV_EDF);
}
