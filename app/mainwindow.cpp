#include "mainwindow.h"

#include "app/buildconfig.h"
#include "app/maploader.h"
#include "camera/LXLibLoader.h"

#include <QCloseEvent>

MainWindow* g_mw = nullptr;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    loadSettings();
    g_mw = this;
    g_ml->init(m_language);
    setStyleSheet(";");

    g_lib->Vexanam_Init(&MainWindow::VexanamEventCallback, this);
    g_lib->Vexanam_PriFlag(0, 1);
    if (!get__SUPPORT_NAM())
        g_lib->Vexanam_PriFlag(0, 2);

    setFocusPolicy(Qt::ClickFocus);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
}

MainWindow::~MainWindow()
{
    if (g_mw == this)
        g_mw = nullptr;
}

QSize MainWindow::sizeHint() const
{
    return QSize(1000, 800);
}

void MainWindow::VexanamEventCallback(unsigned event, int param, void* ctx, VexanamEventExtra*)
{
    emit static_cast<MainWindow*>(ctx)->vexanamEvent(event, static_cast<unsigned>(param));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    saveSettings();
    g_lib->Vexanam_Fini();
    QMainWindow::closeEvent(event);
}
