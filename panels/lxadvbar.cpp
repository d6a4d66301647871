#include "lxadvbar.h"

#include "base/globals.h"
#include "base/maploader.h"

#include <QAction>
#include <QApplication>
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
    applyEnabled();
}

void LxAdvBar::enableAdv(bool on)
{
    m_enabled = on;
    applyEnabled();
}

void LxAdvBar::applyEnabled()
{
    if (m_starting)
        return;  // the start enables them when it is over
    m_evfAct->setEnabled(m_enabled && !m_edfOn);
    m_edfAct->setEnabled(m_enabled && !m_evfOn);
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
    applyEnabled();
}

void LxAdvBar::onEVFActionClicked()
{
    toggle(ADV_STITCH);
}

void LxAdvBar::onEDFActionClicked()
{
    toggle(ADV_EDF);
}

void LxAdvBar::toggle(eAdvMode mode)
{
    bool& on = mode == ADV_STITCH ? m_evfOn : m_edfOn;
    QAction* own = mode == ADV_STITCH ? m_evfAct : m_edfAct;
    if (m_starting) {
        own->setChecked(on);  // a trigger not from the disabled button changes nothing
        return;
    }
    on = !on;
    own->setChecked(on);
    if (on) {
        start(mode);
        return;
    }
    applyEnabled();
    emit process(mode);
}

// A start makes the engine and its page on this thread, which takes a while:
// until the page is ready both buttons are disabled and a busy text shows,
// and clicks made meanwhile reach the disabled buttons instead of stopping
// the mode half-started.
void LxAdvBar::start(eAdvMode mode)
{
    m_starting = true;
    m_evfAct->setEnabled(false);
    m_edfAct->setEnabled(false);
    const char* name = mode == ADV_STITCH ? "ids_stitch" : "ids_edf";
    emit busy(g_ml->value(name) + QStringLiteral(": ") + g_ml->value("IDD_WAIT.t"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The disabled buttons and the text show before the work begins.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    emit process(mode);
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
    m_starting = false;
    applyEnabled();
    emit busy(QString());
}
