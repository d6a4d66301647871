/*
 * Both functions pass the window's QWindow to Qt's window-system interface; only the template
 * argument differs, choosing queued or immediate delivery.
 */
#include "windowsystemclose.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

void postWindowSystemClose(QWidget* window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window->windowHandle());
}

bool sendWindowSystemClose(QWidget* window)
{
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
}
