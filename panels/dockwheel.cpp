/*
 * Installs one application-wide event filter that sends wheel events from unfocused value controls
 * in a scroll area to its vertical scroll bar. Controls already present are adjusted in the
 * constructor. Later ones are adjusted when their Polish event passes through the filter.
 */
#include "dockwheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

DockWheelGuard::DockWheelGuard(QScrollArea* area)
    : QObject(area)
    , m_area(area)
{
    if (QWidget* column = area->widget()) {
        for (QWidget* w : column->findChildren<QWidget*>()) {
            if (guards(w))
                takeWheelFocus(w);
        }
    }
    // The wheel reaches a control before any filter of its own could be set
    // on a control made later; the application's filter sees both.
    qApp->installEventFilter(this);
}

bool DockWheelGuard::guards(const QObject* object) const
{
    if (!object->isWidgetType())
        return false;
    if (!qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QAbstractSpinBox*>(object)
        && !qobject_cast<const QComboBox*>(object))
        return false;
    const QWidget* column = m_area->widget();
    return column && column->isAncestorOf(static_cast<const QWidget*>(object));
}

void DockWheelGuard::takeWheelFocus(QWidget* control)
{
    // Only WheelFocus is lowered. StrongFocus still lets a click or Tab focus the control, and any
    // other policy stays as it was set.
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

bool DockWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (guards(watched))
            takeWheelFocus(static_cast<QWidget*>(watched));
        break;
    case QEvent::Wheel:
        // Returning true swallows the event so the control never sees it. A focused control gets
        // the wheel as usual.
        if (guards(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            QCoreApplication::sendEvent(m_area->verticalScrollBar(), event);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
