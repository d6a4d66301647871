#include "windowsystemclose.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

void postWindowSystemClose(QWidget* window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window->windowHandle());
}
