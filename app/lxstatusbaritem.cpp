/*
 * A framed label that stays hidden while its text is empty. setContent shows or hides it and
 * repaints at once, and a double click emits itemDoubleClicked.
 */
#include "lxstatusbaritem.h"

LxStatusBarItem::LxStatusBarItem(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (text.isEmpty())
        hide();
    setText(text);
}

void LxStatusBarItem::setContent(const QString& text)
{
    setVisible(!text.isEmpty());
    setText(text);
    repaint();
}

void LxStatusBarItem::mouseDoubleClickEvent(QMouseEvent*)
{
    emit itemDoubleClicked();
}
